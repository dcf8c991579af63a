#pragma once
// A real HTTP server on 127.0.0.1 for tests of the host's network requests. Routes are set
// before `start()`; every request that reaches a route set through Get or Post is recorded
// (with its body) before the route's handler runs.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orlu::test {

struct ReceivedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  std::string body;
  // The value of the first header of this name (case-insensitive); empty when absent.
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
};

class LocalHttpServer {
 public:
  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;

  httplib::Server& server() { return server_; }
  void Get(const std::string& pattern, httplib::Server::Handler handler);
  void Post(const std::string& pattern, httplib::Server::Handler handler);
  // Starts serving on the bound port; routes must be set before.
  void start();
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Every request recorded so far, in arrival order.
  std::vector<ReceivedRequest> received() const;
  size_t received_count() const;
  void record(const httplib::Request& req);

  // Blocks a handler until the server is being shut down (or `limit` passed): a peer that
  // never answers, or stalls in the middle of its body.
  void hold(std::chrono::milliseconds limit = std::chrono::seconds(60));

 private:
  httplib::Server::Handler recorded(httplib::Server::Handler handler);

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  std::condition_variable released_cv_;
  bool released_ = false;
  std::vector<ReceivedRequest> received_;
};

// A port on 127.0.0.1 on which nothing listens: connecting to it is refused.
int refused_port();

}  // namespace orlu::test

namespace orlu::test {

// A bare HTTP/1.1 peer that keeps each request exactly as its bytes arrived (header
// values with their blanks, header order and case) and answers every request with one
// fixed response, closing the connection after it. An empty status line makes it hang up
// without answering at all.
// A listening TCP socket on an ephemeral loopback port; answers the socket and sets `port`.
int listen_on_loopback(int backlog, int& port);

class RawHttpPeer {
 public:
  explicit RawHttpPeer(std::string status_line = "HTTP/1.1 200 OK", std::string body = "{}",
                       std::string content_type = "application/json");
  ~RawHttpPeer();
  RawHttpPeer(const RawHttpPeer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The raw bytes of every request so far (head and body).
  std::vector<std::string> requests() const;
  // When each of them had arrived whole.
  std::vector<std::chrono::steady_clock::time_point> arrivals() const;
  // Hang up on the next `n` requests without a word, then answer again.
  void hang_up_first(size_t n);

 private:
  void serve();

  int fd_ = -1;
  int port_ = 0;
  size_t hang_ups_ = 0;                                          // under mu_
  std::vector<std::chrono::steady_clock::time_point> arrivals_;  // under mu_
  std::string response_;
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<std::string> requests_;
};

// A peer that takes every connection and then says nothing, ever: the server of a stalled
// backend. Its connections are closed only when it is destroyed.
class SilentPeer {
 public:
  SilentPeer();
  ~SilentPeer();
  SilentPeer(const SilentPeer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Waits until `n` connections have been taken (or `limit` passed); answers whether they were.
  bool wait_connections(size_t n, std::chrono::milliseconds limit);

 private:
  void serve();

  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable taken_cv_;
  std::vector<int> connections_;
};

}  // namespace orlu::test
