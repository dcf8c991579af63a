#include "support/http_server.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>

namespace orlu::test {

namespace {
bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

std::string ReceivedRequest::header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (same_name(n, name)) return v;
  return {};
}

// Tells a header sent with an empty value from an absent one; header() gives an empty string for
// both.
bool ReceivedRequest::has_header(const std::string& name) const {
  for (const auto& h : headers)
    if (same_name(h.first, name)) return true;
  return false;
}

LocalHttpServer::LocalHttpServer() {
  // Binding here, not in start(), makes port() and url() valid while routes are still being set.
  port_ = server_.bind_to_any_port("127.0.0.1");
  // One request per connection, so no idle kept-alive connection holds the shutdown. (A zero
  // keep-alive time-out did that too, but it also gives up on a first request that takes
  // more than a few milliseconds to arrive, and answers it with nothing.)
  server_.set_keep_alive_max_count(1);
}

// Handlers blocked in hold() are released before the server stops; otherwise the join would wait
// for them until their limit. The thread is joinable only if start() was called.
LocalHttpServer::~LocalHttpServer() {
  {
    std::lock_guard lock(mu_);
    released_ = true;
  }
  released_cv_.notify_all();
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

httplib::Server::Handler LocalHttpServer::recorded(httplib::Server::Handler handler) {
  return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    // Recorded first, so a request shows in received() even while its handler blocks in hold().
    record(req);
    handler(req, res);
  };
}

void LocalHttpServer::Get(const std::string& pattern, httplib::Server::Handler handler) {
  server_.Get(pattern, recorded(std::move(handler)));
}

void LocalHttpServer::Post(const std::string& pattern, httplib::Server::Handler handler) {
  server_.Post(pattern, recorded(std::move(handler)));
}

void LocalHttpServer::start() {
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LocalHttpServer::record(const httplib::Request& req) {
  ReceivedRequest r;
  r.method = req.method;
  r.path = req.path;
  for (const auto& [n, v] : req.headers) r.headers.emplace_back(n, v);
  r.body = req.body;
  std::lock_guard lock(mu_);
  received_.push_back(std::move(r));
}

std::vector<ReceivedRequest> LocalHttpServer::received() const {
  std::lock_guard lock(mu_);
  return received_;
}

size_t LocalHttpServer::received_count() const {
  std::lock_guard lock(mu_);
  return received_.size();
}

// The mutex is given up while waiting, so other requests can still be recorded. Once released_ is
// set, a call returns at once.
void LocalHttpServer::hold(std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  released_cv_.wait_for(lock, limit, [this] { return released_; });
}

int refused_port() {
  // A socket that is bound but not listening makes the kernel refuse connections to its
  // port, and keeping it bound stops anyone else from taking the port meanwhile.
  static int fd = [] {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    return s;
  }();
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

}  // namespace orlu::test

namespace orlu::test {

// Port 0 lets the kernel choose a free port, which getsockname then reads back. The caller owns
// the returned descriptor.
int listen_on_loopback(int backlog, int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  ::listen(fd, backlog);
  return fd;
}

RawHttpPeer::RawHttpPeer(std::string status_line, std::string body, std::string content_type) {
  if (!status_line.empty())
    response_ = status_line + "\r\nContent-Type: " + content_type +
                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  fd_ = listen_on_loopback(16, port_);
  thread_ = std::thread([this] { serve(); });
}

// On Linux, shutdown makes a blocked accept fail, which ends serve(); close alone would leave it
// blocked and the join waiting.
RawHttpPeer::~RawHttpPeer() {
  ::shutdown(fd_, SHUT_RDWR);
  ::close(fd_);
  thread_.join();
}

std::vector<std::string> RawHttpPeer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

std::vector<std::chrono::steady_clock::time_point> RawHttpPeer::arrivals() const {
  std::lock_guard lock(mu_);
  return arrivals_;
}

void RawHttpPeer::hang_up_first(size_t n) {
  std::lock_guard lock(mu_);
  hang_ups_ = n;
}

void RawHttpPeer::serve() {
  for (;;) {
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    std::string data;
    char buf[65536];
    size_t need = std::string::npos;
    while (need == std::string::npos || data.size() < need) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      data.append(buf, static_cast<size_t>(n));
      if (need == std::string::npos) {
        size_t head_end = data.find("\r\n\r\n");
        if (head_end == std::string::npos) continue;
        size_t body_len = 0;
        std::string head = data.substr(0, head_end);
        for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        size_t at = head.find("\r\ncontent-length:");
        // 17 is the length of the searched text, its line break included; that break keeps a name
        // such as x-content-length from matching.
        if (at != std::string::npos) body_len = std::stoul(head.substr(at + 17));
        // The blank line takes 4 bytes: a head of 100 bytes with Content-Length 5 needs 109 bytes
        // in all.
        need = head_end + 4 + body_len;
      }
    }
    bool hang_up = false;
    {
      std::lock_guard lock(mu_);
      // Stored before the answer goes out, so a client that has its response finds the request
      // listed. A request cut short is stored as far as it came.
      requests_.push_back(data);
      arrivals_.push_back(std::chrono::steady_clock::now());
      hang_up = hang_ups_ > 0;
      if (hang_up) --hang_ups_;
    }
    // MSG_NOSIGNAL turns a client that has gone into an error return instead of a SIGPIPE that
    // would end the process.
    if (!response_.empty() && !hang_up) (void)::send(c, response_.data(), response_.size(), MSG_NOSIGNAL);
    ::shutdown(c, SHUT_WR);
    ::close(c);
  }
}

SilentPeer::SilentPeer() {
  fd_ = listen_on_loopback(64, port_);
  thread_ = std::thread([this] { serve(); });
}

SilentPeer::~SilentPeer() {
  ::shutdown(fd_, SHUT_RDWR);
  ::close(fd_);
  thread_.join();
  // After the join serve() can no longer add to this list, so no lock is needed.
  for (int c : connections_) ::close(c);
}

bool SilentPeer::wait_connections(size_t n, std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  return taken_cv_.wait_for(lock, limit, [&] { return connections_.size() >= n; });
}

void SilentPeer::serve() {
  for (;;) {
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    {
      std::lock_guard lock(mu_);
      connections_.push_back(c);
    }
    taken_cv_.notify_all();
  }
}

}  // namespace orlu::test
