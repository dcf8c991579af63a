#pragma once
// Drives every HTTP transfer of a client through one libcurl multi handle. A request that
// waits on a slow or silent server costs a few bytes of state on the loop's own thread
// instead of a worker, however many such requests there are.
//
// Only one thread drives the multi handle at a time. When nothing else runs, the thread
// that hands over a transfer drives it itself for a few milliseconds: an answer that comes
// that soon (a near server) is read without any thread switch. Whatever is still running
// after that goes to the loop's thread, so the caller never waits on a slow server.
#include "platform/curl_library.hpp"

#include <condition_variable>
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

  // Hands over a configured easy handle. `done` runs exactly once, once the transfer has
  // ended, with libcurl's result, on whichever thread is driving the multi handle then: the
  // loop's own thread, this caller within its first few milliseconds, or another caller
  // that is driving its own transfer at that moment. The handle is out of the multi handle
  // by then and belongs to the caller again. Keep `done` short, since every other transfer
  // waits for it, and let it throw nothing: an exception is dropped there. Without a loop
  // (no memory, no thread, stopping) `done` runs at once with an error.
  void add(CURL* easy, std::function<void(CURLcode)> done);

  // Easy handles are kept between transfers rather than made anew for each. Without the
  // library, nullptr.
  CURL* take_handle();
  void give_back(CURL* easy);

 private:
  using Done = std::function<void(CURLcode)>;
  struct Added {
    CURL* easy;
    Done done;
  };

  void run();
  // The driver's steps: start what was handed over, move every transfer on and end those
  // that finished, end everything (stopping).
  void admit();
  void advance();
  void abort_all();
  // Gives up driving; the loop's thread takes over whatever still runs.
  void release() noexcept;
  static void finish(Done& done, CURLcode code) noexcept;

  const CurlLibrary* curl_ = nullptr;  // nullptr: no library, so no loop
  CURLM* multi_ = nullptr;
  std::mutex mu_;
  std::condition_variable wake_;             // the loop's thread waits here while it has nothing to drive
  bool stopping_ = false;                    // under mu_
  bool driving_ = false;                     // under mu_: some thread owns multi_ and running_
  std::vector<Added> incoming_;              // under mu_
  std::vector<CURL*> idle_;                  // under mu_
  std::unordered_map<CURL*, Done> running_;  // the driver's own
  std::thread thread_;
};

}  // namespace orlu::http
