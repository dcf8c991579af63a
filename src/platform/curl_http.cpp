#include "util/http.hpp"

#include <future>
#include <memory>
#include <string_view>

#include "platform/curl_library.hpp"
#include "platform/curl_loop.hpp"
#include "util/text.hpp"

namespace orlu::http {

namespace {

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool valid_header_name(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!is_token_char(c)) return false;
  return true;
}

// Control characters (other than tab) in a value would let it end the header early.
bool valid_header_value(std::string_view value) {
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

std::string_view strip(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// One transfer, from its start until its reply: the request (libcurl reads the body and
// the error buffer in place), what libcurl's callbacks collect, and who hears the end.
struct Transfer {
  Request request;
  Completion done;
  CURL* handle = nullptr;
  curl_slist* headers = nullptr;
  char errbuf[CURL_ERROR_SIZE] = {0};
  Response response;
  long head_status = 0;
  bool head_complete = false;  // the final (non-1xx) response head has been read
  bool body_too_large = false;
  bool sink_refused = false;
  uint64_t body_bytes = 0;
  uint64_t reported = 0;
  bool progress_aborted = false;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new head: an interim 1xx answer or a redirect is replaced by what follows.
    t->head_complete = false;
    t->head_status = 0;
    t->response.headers.clear();
    auto sp = line.find(' ');
    if (sp != std::string_view::npos) {
      long status = 0;
      for (size_t i = sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        status = status * 10 + (line[i] - '0');
      t->head_status = status;
    }
    return n;
  }
  std::string_view content = strip(line);
  if (content.empty()) {
    // A redirect that will be followed is not the answer: a failure on the way to its
    // target is still a failure to get one.
    bool followed = false;
    if (t->request.follow_redirects && t->head_status >= 300 && t->head_status < 400)
      for (const auto& h : t->response.headers) followed = followed || h.first == "location";
    if (t->head_status >= 200 && !followed) t->head_complete = true;
    return n;
  }
  auto colon = content.find(':');
  if (colon != std::string_view::npos)
    t->response.headers.emplace_back(text::ascii_lower(strip(content.substr(0, colon))),
                                     std::string(strip(content.substr(colon + 1))));
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (t->request.max_body_bytes && t->body_bytes + n > *t->request.max_body_bytes) {
    t->body_too_large = true;
    return 0;  // makes libcurl stop with a write error
  }
  t->body_bytes += n;
  if (t->request.on_body) {
    if (!t->request.on_body(std::string_view(data, n))) {
      t->sink_refused = true;
      return 0;
    }
    return n;
  }
  t->response.body.append(data, n);
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  uint64_t now = dlnow > 0 ? static_cast<uint64_t>(dlnow) : 0;
  if (now == t->reported) return 0;
  t->reported = now;
  std::optional<uint64_t> total;
  // The announced length, when the server gave one; unknown otherwise.
  if (t->head_complete) {
    for (const auto& [name, value] : t->response.headers) {
      if (name != "content-length") continue;
      uint64_t v = 0;
      bool digits = !value.empty();
      for (char c : value) {
        if (c < '0' || c > '9') {
          digits = false;
          break;
        }
        v = v * 10 + static_cast<uint64_t>(c - '0');
      }
      if (digits) total = v;
    }
  }
  if (!t->request.on_progress(now, total)) {
    t->progress_aborted = true;
    return 1;
  }
  return 0;
}

FailureKind classify(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return FailureKind::Timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return FailureKind::Connect;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_QUIC_CONNECT_ERROR: return FailureKind::Send;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return FailureKind::BadUrl;
    default: return FailureKind::Other;
  }
}

Reply failure(FailureKind kind, std::string message) {
  Reply r;
  r.failure.kind = kind;
  r.failure.message = std::move(message);
  return r;
}

// The reply of a transfer that libcurl has finished with `code`.
Reply reply_of(const CurlLibrary& c, Transfer& t, CURLcode code) {
  const Request& request = t.request;
  long status = 0;
  if (code == CURLE_OK) c.easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
  std::string message = t.errbuf[0] ? std::string(t.errbuf) : std::string(c.easy_strerror(code));

  if (code == CURLE_OK) {
    Reply r;
    t.response.status = status;
    r.response = std::move(t.response);
    return r;
  }
  if (t.progress_aborted) return failure(FailureKind::Other, "transfer stopped by the caller");
  if (code == CURLE_ABORTED_BY_CALLBACK)
    return failure(FailureKind::Other, "transfer stopped: the client was shut down");
  // libcurl refuses an announced length over the limit before reading any of the body.
  if (code == CURLE_FILESIZE_EXCEEDED) t.body_too_large = true;
  if (t.head_complete || t.body_too_large) {
    std::string why = t.body_too_large ? "body exceeds " + std::to_string(*request.max_body_bytes) + " bytes"
                      : t.sink_refused ? "the body could not be kept"
                                       : message;
    Reply r = failure(FailureKind::Read, "error decoding response body: " + why);
    r.failure.status = t.head_status;
    r.failure.timed_out = code == CURLE_OPERATION_TIMEDOUT;
    return r;
  }
  return failure(classify(code), message);
}

void configure(const CurlLibrary& c, Transfer& t, const std::string& ca_file) {
  CURL* h = t.handle;
  const Request& request = t.request;
  bool has_expect = false;
  for (const auto& [name, value] : request.headers) {
    if (text::ascii_lower(name) == "expect") has_expect = true;
    // "Name;" is libcurl's way of sending a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    t.headers = c.slist_append(t.headers, line.c_str());
  }
  // Without this libcurl waits for "100 Continue" before sending larger bodies.
  if (!has_expect) t.headers = c.slist_append(t.headers, "Expect:");

  c.easy_setopt(h, CURLOPT_URL, request.url.c_str());
  c.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(h, CURLOPT_ERRORBUFFER, t.errbuf);
  c.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Left alone without a file of our own: a null would also drop the system's bundle.
  if (!ca_file.empty()) c.easy_setopt(h, CURLOPT_CAINFO, ca_file.c_str());
  c.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  c.easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  c.easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  c.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  if (request.max_body_bytes)
    c.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(*request.max_body_bytes));
  if (request.low_speed && request.low_speed->bytes_per_second > 0 && request.low_speed->window.count() > 0) {
    c.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.low_speed->bytes_per_second));
    c.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.low_speed->window.count()));
  }
  c.easy_setopt(h, CURLOPT_HTTPHEADER, t.headers);
  c.easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  c.easy_setopt(h, CURLOPT_HEADERDATA, &t);
  c.easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  c.easy_setopt(h, CURLOPT_WRITEDATA, &t);
  if (request.on_progress) {
    c.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    c.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    c.easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  }

  if (request.method == "GET") {
    c.easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    c.easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    if (request.method != "POST") c.easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    c.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    c.easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
  }
}

class CurlClient final : public Client {
 public:
  explicit CurlClient(ClientOptions options = {}) : ca_file_(options.ca_file.string()) {}

  void start(Request request, Completion done) override {
    if (request.url.empty()) return done(failure(FailureKind::BadUrl, "builder error: empty URL"));
    for (const auto& [name, value] : request.headers) {
      // The value is never quoted back: it may be a token or a key.
      if (!valid_header_name(name))
        return done(failure(FailureKind::Other, "builder error: invalid header name " + name));
      if (!valid_header_value(value))
        return done(failure(FailureKind::Other, "builder error: invalid value for header " + name));
    }

    std::string why;
    const CurlLibrary* c = curl_library(why);
    if (!c) return done(failure(FailureKind::Other, "client error: " + why));
    CURL* h = loop_.take_handle();
    if (!h) return done(failure(FailureKind::Other, "client error: could not create a transfer"));

    auto t = std::make_shared<Transfer>();
    t->request = std::move(request);
    t->done = std::move(done);
    t->handle = h;
    configure(*c, *t, ca_file_);
    loop_.add(h, [this, c, t](CURLcode code) {
      Reply reply = reply_of(*c, *t, code);
      c->slist_free_all(t->headers);
      t->headers = nullptr;
      loop_.give_back(t->handle);
      t->handle = nullptr;
      // The reply goes out last: what it starts may reuse the handle at once.
      Completion done = std::move(t->done);
      done(std::move(reply));
    });
  }

 private:
  std::string ca_file_;
  // Last, so it stops, and ends what still runs, while the rest of the client is whole.
  CurlLoop loop_;
};

}  // namespace

Reply Client::send(Request request) {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto reply = promise->get_future();
  start(std::move(request), [promise](Reply r) { promise->set_value(std::move(r)); });
  return reply.get();
}

Client& default_client() {
  static CurlClient client;
  return client;
}

std::unique_ptr<Client> make_client(ClientOptions options) { return std::make_unique<CurlClient>(std::move(options)); }

}  // namespace orlu::http
