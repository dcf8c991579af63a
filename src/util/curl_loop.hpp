#pragma once
// The one thread that drives every HTTP transfer of a client through libcurl's multi
// interface. A request that waits on a slow or silent server then costs a few bytes of
// state on this thread instead of a worker, however many such requests there are.
#include <curl/curl.h>

#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace orlu::http {

class CurlLoop {
 public:
  CurlLoop();
  // Stops the thread without waiting for any server: a transfer still running, or handed
  // over and not yet started, ends at once with CURLE_ABORTED_BY_CALLBACK.
  ~CurlLoop();
  CurlLoop(const CurlLoop&) = delete;
  CurlLoop& operator=(const CurlLoop&) = delete;

  // Hands over a configured easy handle. `done` runs exactly once on the loop's thread once
  // the transfer has ended, with libcurl's result; the handle is out of the multi handle by
  // then and belongs to the caller again. Keep `done` short: every other transfer waits for
  // it. Without a loop (no memory, no thread, stopping) `done` runs at once with an error.
  void add(CURL* easy, std::function<void(CURLcode)> done);

  // Easy handles are kept between transfers rather than made anew for each.
  CURL* take_handle();
  void give_back(CURL* easy);

 private:
  void run();

  struct Added {
    CURL* easy;
    std::function<void(CURLcode)> done;
  };

  CURLM* multi_ = nullptr;
  std::mutex mu_;
  bool stopping_ = false;         // under mu_
  std::vector<Added> incoming_;   // under mu_
  std::vector<CURL*> idle_;       // under mu_
  std::unordered_map<CURL*, std::function<void(CURLcode)>> running_;  // the loop's own
  std::thread thread_;
};

}  // namespace orlu::http
