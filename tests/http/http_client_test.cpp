/*
 * Drives the HTTP client against servers on the loopback address and checks the reply it hands
 * back, either as a response or as a classified failure. Each test but the last registers its
 * handlers, starts a server of its own, reads its URL after the start and sends through the shared
 * default client. Some also look at what the server recorded, to prove what did or did not go over
 * the wire. The last test makes its own client, because it has to destroy it with requests still
 * open.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "support/http_server.hpp"
#include "util/http.hpp"

namespace orlu {
namespace {

using namespace std::chrono_literals;
using http::FailureKind;

// Blocks until the reply is there; the time-out bounds that wait, so a request that hangs ends as
// a failed check.
http::Reply get(const std::string& url, std::chrono::milliseconds timeout = 5000ms) {
  http::Request req;
  req.url = url;
  req.timeout = timeout;
  return http::default_client().send(req);
}

TEST(HttpClient, AnswersStatusBodyAndLowerCasedHeaders) {
  test::LocalHttpServer s;
  s.Get("/thing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 418;
    res.set_header("X-Custom-Thing", "v1");
    res.set_content("{\"a\":1}", "application/json");
  });
  s.start();
  auto r = get(s.url() + "/thing");
  ASSERT_TRUE(r.ok()) << r.failure.message;
  EXPECT_EQ(r.response->status, 418);
  EXPECT_EQ(r.response->body, "{\"a\":1}");
  bool found = false;
  // Names are compared exactly, so a header that kept its capitals as sent would leave found
  // false.
  for (const auto& [n, v] : r.response->headers)
    if (n == "x-custom-thing") found = v == "v1";
  EXPECT_TRUE(found);
}

TEST(HttpClient, PostsBodyAndHeadersExactlyWithoutWaitingForContinue) {
  test::LocalHttpServer s;
  s.Post("/echo", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  s.start();
  // Larger than the size at which libcurl would otherwise ask for "100 Continue".
  std::string body(5000, 'x');
  // Adds a quote, three bytes outside ASCII and a line end, 5005 bytes in all, so escaping,
  // re-encoding or trimming on the way would show in the comparison below.
  body += "\"\xe0\xb8\x81\n";
  http::Request req;
  req.method = "POST";
  req.url = s.url() + "/echo";
  req.headers = {{"Content-Type", "application/json"}, {"apikey", "k-1"}};
  req.body = body;
  auto start = std::chrono::steady_clock::now();
  auto r = http::default_client().send(req);
  ASSERT_TRUE(r.ok()) << r.failure.message;
  // libcurl by default waits up to a second for "100 Continue" before it sends the body anyway, so
  // a request that asked for it could still succeed; the time gives it away.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  auto got = s.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].body, body);
  EXPECT_EQ(got[0].header("content-type"), "application/json");
  EXPECT_EQ(got[0].header("apikey"), "k-1");
  EXPECT_FALSE(got[0].has_header("expect"));
}

// A peer that accepts the connection, reads the request and hangs up without a word.
class HangUpPeer {
 public:
  HangUpPeer() {
    // The socket listens and the port is known before the thread starts, so url() is usable as
    // soon as the constructor returns. The thread takes one connection and ends, so one peer
    // serves one request.
    fd_ = test::listen_on_loopback(4, port_);
    thread_ = std::thread([this] {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      (void)::recv(c, buf, sizeof buf, 0);
      ::close(c);
    });
  }
  // If no request ever came, the thread still sits in accept. The shutdown wakes it with an error,
  // which it takes as its sign to leave; without that the join could wait for ever.
  ~HangUpPeer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST(HttpClient, ClassifiesTransportFailures) {
  test::LocalHttpServer s;
  // Holds before the handler returns, so not even the status line has gone out when the client's
  // time runs out.
  s.Get("/silent", [&](const httplib::Request&, httplib::Response& res) {
    s.hold();
    res.set_content("late", "text/plain");
  });
  s.Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
    // Announces 100 bytes but writes 8 and then holds: the client has the 200 head and part of a
    // body, which sets this case apart from "/silent".
    res.set_content_provider(100, "application/json", [&](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset == 0) {
        sink.write("{\"transl", 8);
        return true;
      }
      s.hold();
      return false;
    });
  });
  s.start();
  HangUpPeer hangup;

  struct Case {
    const char* name;
    std::string url;
    FailureKind kind;
    // Tells a body that ran out of time from one that broke off, both of kind Read. With kind
    // Timeout it stays false, as the kind already says it.
    bool timed_out;
    // The status of a head that arrived before the failure, or 0 if there was none.
    long status;
  };
  const Case cases[] = {
      {"no answer within the time-out", s.url() + "/silent", FailureKind::Timeout, false, 0},
      {"body stalls after the head", s.url() + "/stall", FailureKind::Read, true, 200},
      {"connection refused", "http://127.0.0.1:" + std::to_string(test::refused_port()) + "/", FailureKind::Connect,
       false, 0},
      {"peer hangs up without answering", hangup.url(), FailureKind::Send, false, 0},
      {"not a URL", "not a url at all", FailureKind::BadUrl, false, 0},
      {"unsupported scheme", "ftp://127.0.0.1/file", FailureKind::BadUrl, false, 0},
      {"empty URL", "", FailureKind::BadUrl, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = std::chrono::steady_clock::now();
    auto r = get(c.url, 400ms);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure.kind, c.kind) << r.failure.message;
    EXPECT_EQ(r.failure.timed_out, c.timed_out);
    EXPECT_EQ(r.failure.status, c.status);
    EXPECT_FALSE(r.failure.message.empty());
    EXPECT_LT(took, 3s);
    // The lower bound shows that the client really waited its 400 ms; 20 ms are left for clock and
    // timer rounding.
    if (c.kind == FailureKind::Timeout) {
      EXPECT_GE(took, 380ms);
    }
  }
}

TEST(HttpClient, RefusesHeaderValuesThatCouldEndTheHeaderWithoutSendingAnything) {
  test::LocalHttpServer s;
  s.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  s.start();
  // A line end in a value would start a new header line, and a space is not allowed in a name. The
  // value with the zero byte needs its length of 7 spelled out, or the string would end after
  // "se".
  const std::pair<std::string, std::string> bad[] = {
      {"x-goog-api-key", "secret\r\nX-Injected: 1"},
      {"apikey", std::string("se\0cret", 7)},
      {"Authorization", "Bearer tok\n"},
      {"bad name", "v"},
  };
  for (const auto& h : bad) {
    SCOPED_TRACE(h.first);
    http::Request req;
    req.url = s.url() + "/";
    req.headers = {h};
    auto r = http::default_client().send(req);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure.kind, FailureKind::Other);
    // The message may end up in a log, so it must not quote the refused value.
    EXPECT_EQ(r.failure.message.find("secret"), std::string::npos);
    EXPECT_EQ(r.failure.message.find("tok"), std::string::npos);
  }
  // The route would have answered, so a count of 0 shows that the refusal came before any request
  // was sent.
  EXPECT_EQ(s.received_count(), 0u);
}

TEST(HttpClient, CapsTheBodyWhenAsked) {
  test::LocalHttpServer s;
  s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(100000, 'a'), "text/plain");
  });
  s.start();
  http::Request req;
  req.url = s.url() + "/big";
  req.max_body_bytes = 1000;
  auto r = http::default_client().send(req);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.failure.kind, FailureKind::Read);
  EXPECT_EQ(r.failure.status, 200);
  // The limit is inclusive: a body of exactly 100000 bytes passes.
  req.max_body_bytes = 100000;
  r = http::default_client().send(req);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.response->body.size(), 100000u);
}

TEST(HttpClient, FollowsRedirectsOnlyWhenAllowed) {
  test::LocalHttpServer s;
  s.Get("/from", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/to"); });
  s.Get("/to", [](const httplib::Request&, httplib::Response& res) { res.set_content("arrived", "text/plain"); });
  s.start();
  http::Request req;
  req.url = s.url() + "/from";
  auto followed = http::default_client().send(req);
  ASSERT_TRUE(followed.ok());
  EXPECT_EQ(followed.response->status, 200);
  EXPECT_EQ(followed.response->body, "arrived");
  req.follow_redirects = false;
  auto stayed = http::default_client().send(req);
  // A redirect that is not followed counts as a response, not as a failure.
  ASSERT_TRUE(stayed.ok());
  EXPECT_EQ(stayed.response->status, 302);
}

TEST(HttpClient, ARedirectToNowhereIsAConnectFailureNotABrokenBody) {
  test::LocalHttpServer s;
  std::string target = "http://127.0.0.1:" + std::to_string(test::refused_port()) + "/gone";
  s.Get("/from", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(target); });
  s.start();
  auto r = get(s.url() + "/from");
  ASSERT_FALSE(r.ok());
  // A head, the 302, did arrive before the failure, yet the kind must follow the hop that failed;
  // compare "/stall", where a head followed by a failure gives Read.
  EXPECT_EQ(r.failure.kind, FailureKind::Connect) << r.failure.message;
}

TEST(HttpClient, ReportsProgressWithTheAnnouncedTotalAndStopsWhenTold) {
  test::LocalHttpServer s;
  s.Get("/file", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(300000, 'z'), "application/octet-stream");
  });
  s.start();
  http::Request req;
  req.url = s.url() + "/file";
  uint64_t last = 0;
  std::optional<uint64_t> total;
  req.on_progress = [&](uint64_t received, std::optional<uint64_t> t) {
    // With last starting at 0, this rules out a call before any byte has come as well as two calls
    // with the same count.
    EXPECT_GT(received, last);
    last = received;
    total = t;
    return true;
  };
  auto r = http::default_client().send(req);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(last, 300000u);
  EXPECT_EQ(total, std::optional<uint64_t>(300000));

  // Returning false ends the transfer, and the reply is then a failure although the server did
  // nothing wrong.
  req.on_progress = [](uint64_t, std::optional<uint64_t>) { return false; };
  auto stopped = http::default_client().send(req);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.failure.kind, FailureKind::Other);
}

TEST(HttpClient, ServesConcurrentRequestsFromOneClient) {
  test::LocalHttpServer s;
  s.Get("/id", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_param_value("n"), "text/plain");
  });
  s.start();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        // Unique per request, as i stays below 100: thread 3 at i = 7 asks for 307. An answer
        // handed to the wrong caller therefore shows as a mismatch.
        std::string n = std::to_string(t * 100 + i);
        auto r = get(s.url() + "/id?n=" + n);
        if (!r.ok() || r.response->body != n) ++wrong;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  // 8 threads times 25 requests; a higher count would mean that some request was sent twice.
  EXPECT_EQ(s.received_count(), 200u);
}

TEST(HttpClient, ADestroyedClientAnswersItsUnfinishedRequestsAtOnce) {
  test::SilentPeer peer;
  constexpr size_t kRequests = 16;
  // The mutex and the replies are declared before the client and so outlive it, even when a failed
  // assertion leaves the test early and the client's destructor runs the completions.
  std::mutex mu;
  std::vector<http::Reply> replies;
  auto client = http::make_client({});
  for (size_t i = 0; i < kRequests; ++i) {
    http::Request req;
    req.url = peer.url() + "/never";
    req.timeout = 60s;
    client->start(req, [&](http::Reply r) {
      std::lock_guard lock(mu);
      replies.push_back(std::move(r));
    });
  }
  // Makes sure the requests are under way, so that the reset meets open transfers.
  ASSERT_TRUE(peer.wait_connections(kRequests, 10s));
  auto start = std::chrono::steady_clock::now();
  // The requests have 60 s left, so ending within 2 s means they were cut off, not waited for. The
  // completions must have run by the time this returns, since the replies are counted straight
  // after.
  client.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // Taken only after the reset: the completions need this mutex, and holding it during the
  // shutdown could block them.
  std::lock_guard lock(mu);
  ASSERT_EQ(replies.size(), kRequests);
  for (const auto& r : replies) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure.kind, FailureKind::Other);
    EXPECT_EQ(r.failure.message, "transfer stopped: the client was shut down");
  }
}

}  // namespace
}  // namespace orlu
