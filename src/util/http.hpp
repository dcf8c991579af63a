#pragma once
// The host's HTTPS client (libcurl underneath). One shared client serves every task; each
// request carries its own total time-out. Failures are classified by kind because callers
// map them to different error kinds (a time-out is not a refused connection). A client runs
// all its requests through one network loop of its own, so a caller never waits on a slow server.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu::http {

enum class FailureKind {
  Timeout,  // the total time-out elapsed, or the transfer fell below its low-speed limit
  Connect,  // name resolution or connection failed / refused
  Send,     // the request could not be sent
  Read,     // the answer could not be read (stalled, broken or too large a body)
  BadUrl,   // the address cannot be used
  Other,
};

struct Failure {
  FailureKind kind = FailureKind::Other;
  std::string message;  // libcurl's description; may hold the URL, so redact before logging
  // Read failures happen after the response head arrived: its status, and whether the
  // time-out (or the low-speed limit) struck while the body was still coming.
  long status = 0;
  bool timed_out = false;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;
  std::chrono::milliseconds timeout{20000};  // whole exchange; zero means none
  // Redirects are followed (at most 10, http and https only) unless this is false; requests
  // that carry a secret in a custom header should not follow, since that header would go
  // to whatever host the redirect names.
  bool follow_redirects = true;
  // A body larger than this fails as a Read failure instead of filling memory; an announced
  // length over it fails before any of the body is read.
  std::optional<uint64_t> max_body_bytes;
  // A transfer slower than `bytes_per_second` for `window` on end fails as a time-out (a Read
  // failure that timed out, once the head is in), however much of its total time-out is left.
  struct LowSpeed {
    uint64_t bytes_per_second = 0;
    std::chrono::seconds window{0};
  };
  std::optional<LowSpeed> low_speed;
  // When set, the body goes here piece by piece (on the thread driving the transfer) instead
  // of into `Response::body`, which stays empty. Answer false to abort as a Read failure.
  std::function<bool(std::string_view piece)> on_body;
  // Called on the network thread as bytes arrive: received so far, and the total when the
  // server announced it. Answer false to abort the transfer.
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

// How a request ends: called exactly once, with the reply. A request refused before it is
// sent (an empty address, a header that could end early), or answered within the first few
// milliseconds, is answered on the calling thread before `start` returns. Any other is
// answered on whichever thread drives the client's transfers at that moment: the network
// loop's own thread, or a caller of `start` that is driving its own request for a few
// milliseconds. Every transfer waits for it, so hand the work on; it must not throw.
using Completion = std::function<void(Reply)>;

class Client {
 public:
  // A client destroyed with requests unfinished answers each of them at once, with an Other
  // failure, without waiting for its server.
  virtual ~Client() = default;
  // Starts the exchange and returns without waiting for a slow server.
  virtual void start(Request request, Completion done) = 0;
  // Starts it and blocks the calling thread until the reply; for tools and tests, never for
  // a task of the runtime.
  Reply send(Request request);
};

struct ClientOptions {
  // A certificate authority to trust in place of the system's store; tests use it for
  // their own HTTPS servers. Verification of peers and host names is never turned off.
  std::filesystem::path ca_file;
};

// The answer's body as JSON, read before its status is looked at; the error says why not: a
// body that broke off (a read failure) or one that is not JSON. Call only for a response
// or a read failure.
Result<Json> json_body(const Reply& reply);

// The libcurl client (platform/curl_http.cpp); safe to share between threads.
Client& default_client();
std::unique_ptr<Client> make_client(ClientOptions options);

}  // namespace orlu::http
