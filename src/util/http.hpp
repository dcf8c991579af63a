#pragma once
// The host's HTTPS client (libcurl underneath). One shared client serves every task; each
// request carries its own total time-out. Failures are classified by kind because callers
// map them to different error kinds (a time-out is not a refused connection).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace orlu::http {

enum class FailureKind {
  Timeout,  // the total time-out elapsed
  Connect,  // name resolution or connection failed / refused
  Send,     // the request could not be sent
  Read,     // the answer could not be read (stalled or broken body)
  BadUrl,   // the address cannot be used
  Other,
};

struct Failure {
  FailureKind kind = FailureKind::Other;
  std::string message;  // libcurl's description; may hold the URL, so redact before logging
};

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;
  std::chrono::milliseconds timeout{20000};
  // Called as bytes arrive: received so far, and the total when the server announced it.
  // Answer false to abort the transfer.
  std::function<bool(uint64_t received, std::optional<uint64_t> total)> on_progress;
};

struct Response {
  long status = 0;
  Headers headers;  // names lower-cased
  std::string body;
};

// Either a response (any HTTP status) or a transport failure.
struct Reply {
  std::optional<Response> response;
  Failure failure;
  bool ok() const { return response.has_value(); }
};

class Client {
 public:
  virtual ~Client() = default;
  virtual Reply send(const Request& request) = 0;
};

// The libcurl client; safe to share between threads.
Client& default_client();

}  // namespace orlu::http
