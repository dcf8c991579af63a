// translate_text: the cost of a cache hit, and what a miss adds to the bare HTTP request it
// makes. Run: bench_translator [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "support/http_server.hpp"
#include "support/test_app.hpp"
#include "translator/translate_text.hpp"
#include "util/http.hpp"

namespace orlu {
namespace {

// Console lines are part of the work, but a terminal would dominate the timing.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = ::dup(1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
  }

 private:
  int saved_;
};

class NullResponder : public shell::Responder {
 public:
  void resolve(const Json& v) override { benchmark::DoNotOptimize(v); }
  void reject(const std::string& e) override { failed = e; }
  std::string failed;
};

// A miss answers later, from the task that handles the reply; the timing ends there.
class WaitingResponder : public shell::Responder {
 public:
  void resolve(const Json& v) override {
    benchmark::DoNotOptimize(v);
    finish({});
  }
  void reject(const std::string& e) override { finish(e); }
  // What the call was rejected with; empty when it resolved.
  std::string wait() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return done_; });
    return failed_;
  }

 private:
  void finish(std::string failed) {
    std::lock_guard lock(mu_);
    failed_ = std::move(failed);
    done_ = true;
    cv_.notify_all();
  }
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::string failed_;
};

struct Rig {
  explicit Rig(const std::string& url)
      : service(BackendProvider{config::BackendSettings{url, "sb_publishable_bench"}, &http::default_client(),
                                kTranslateRequestTimeout}) {}
  ~Rig() { t.tasks.wait_idle(); }
  test::TestApp t;
  TranslatorService service;
  App& app = t.app;
};

// A minimal HTTP/1.1 peer that keeps connections open and writes each answer with one
// send. (The test server writes head and body separately, and on a kept-alive connection
// Nagle's algorithm and delayed acknowledgements then add some 40 ms to every request,
// which would be all this benchmark measured.)
class Server {
 public:
  Server() {
    fd_ = test::listen_on_loopback(16, port_);
    std::thread([this] {
      for (int c; (c = ::accept(fd_, nullptr, nullptr)) >= 0;) std::thread([c] { serve(c); }).detach();
    }).detach();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  static void serve(int c) {
    int one = 1;
    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::string body = R"({"translation":"สวัสดีชาวโลก"})";
    const std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
    std::string data;
    char buf[65536];
    for (;;) {
      size_t head_end;
      while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) {
          ::close(c);
          return;
        }
        data.append(buf, static_cast<size_t>(n));
      }
      std::string head = data.substr(0, head_end);
      for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      size_t at = head.find("content-length:");
      size_t need = head_end + 4 + (at == std::string::npos ? 0 : std::stoul(head.substr(at + 15)));
      while (data.size() < need) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) {
          ::close(c);
          return;
        }
        data.append(buf, static_cast<size_t>(n));
      }
      data.erase(0, need);
      (void)::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
  }
  int fd_ = -1;
  int port_ = 0;
};

Json call_args(const std::string& text) {
  return Json{{"text", text},         {"sourceLang", "ja"},        {"targetLang", "th"}, {"jwt", "bench-token"},
              {"gameContext", "RPG"}, {"glossary", "勇者 = ผู้กล้า"}, {"honorific", false}};
}

// One server and one service for the whole program.
Server& server() {
  static Server s;
  return s;
}

void TranslateTextCacheHit(benchmark::State& state) {
  Rig rig(server().url());
  auto responder = std::make_shared<NullResponder>();
  Json args = call_args("こんにちは、世界");
  {
    QuietStdout quiet;
    translate_text_task(rig.app, rig.service, shell::PageCall("overlay", "translate_text", args, responder));
    for (auto _ : state)
      translate_text_task(rig.app, rig.service, shell::PageCall("overlay", "translate_text", args, responder));
  }
  if (!responder->failed.empty()) state.SkipWithError(responder->failed.c_str());
}
BENCHMARK(TranslateTextCacheHit)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Alternates one miss and one bare request of the same size, so that both see the same
// server and connection state; the ratio is the counter to read.
void TranslateTextMissOverBareRequest(benchmark::State& state) {
  Rig rig(server().url());
  std::string failed;
  http::Request bare;
  bare.method = "POST";
  bare.url = server().url() + "/functions/v1/translate";
  bare.headers = {{"Authorization", "Bearer bench-token"},
                  {"apikey", "sb_publishable_bench"},
                  {"Content-Type", "application/json"}};
  bare.body =
      R"({"context":[],"game_context":"RPG","glossary":"勇者 = ผู้กล้า","honorific":false,"source":"ja","target":"th","text":"こんにちは、世界 000000"})";
  using clock = std::chrono::steady_clock;
  clock::duration miss{}, plain{};
  uint64_t n = 0;
  {
    QuietStdout quiet;
    for (int i = 0; i < 50; ++i) (void)http::default_client().send(bare);  // warm the connection
    for (auto _ : state) {
      Json args = call_args("こんにちは、世界 " + std::to_string(1000000 + n++));
      auto responder = std::make_shared<WaitingResponder>();
      auto a = clock::now();
      translate_text_task(rig.app, rig.service, shell::PageCall("overlay", "translate_text", args, responder));
      std::string rejected = responder->wait();
      auto b = clock::now();
      if (!rejected.empty()) failed = rejected;
      auto reply = http::default_client().send(bare);
      auto c = clock::now();
      benchmark::DoNotOptimize(reply);
      miss += b - a;
      plain += c - b;
    }
  }
  if (!failed.empty()) state.SkipWithError(failed.c_str());
  auto us = [](clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  state.counters["miss_us"] = us(miss) / static_cast<double>(n);
  state.counters["bare_us"] = us(plain) / static_cast<double>(n);
  state.counters["ratio"] = us(miss) / us(plain);
}
BENCHMARK(TranslateTextMissOverBareRequest)->Iterations(3000)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace orlu

BENCHMARK_MAIN();
