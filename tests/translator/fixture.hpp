#pragma once
// Shared pieces of the translation and cloud-reading tests: a scripted function server,
// console capture and a command runner with a service of the test's own.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>

#include "core/app.hpp"
#include "support/await.hpp"
#include "support/http_server.hpp"
#include "support/test_app.hpp"
#include "translator/translate_text.hpp"
#include "translator/translator_service.hpp"
#include "vision/vision.hpp"

namespace orlu::test {

struct Answer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};

// Answers POSTs on `path` with the current script; a handler can replace it for
// peers that stall or never answer.
class ScriptedServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  explicit ScriptedServer(const std::string& path) {
    server_.Post(path, [this](const httplib::Request& req, httplib::Response& res) {
      Handler h;
      {
        std::lock_guard lock(mu_);
        h = handler_;
      }
      h(req, res);
    });
    set(Answer{200, "{}"});
    server_.start();
  }

  void set(Answer a) {
    set_handler([a](const httplib::Request&, httplib::Response& res) {
      res.status = a.status;
      res.set_content(a.body, a.content_type);
    });
  }
  void set_handler(Handler h) {
    std::lock_guard lock(mu_);
    handler_ = std::move(h);
  }
  // A peer that takes the request and never answers.
  void never_answer() {
    set_handler([this](const httplib::Request&, httplib::Response&) { server_.hold(); });
  }
  // A peer that sends the head and part of the body, then stalls.
  void stall_in_body() {
    set_handler([this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(64, "application/json", [this](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset == 0) {
          sink.write("{\"translation\":", 15);
          return true;
        }
        server_.hold();
        return false;
      });
    });
  }

  std::string url() const { return server_.url(); }
  std::vector<ReceivedRequest> received() const { return server_.received(); }
  size_t received_count() const { return server_.received_count(); }

 private:
  LocalHttpServer server_;
  std::mutex mu_;
  Handler handler_;
};

// The two ways a server keeps a caller waiting: it never answers, or it stalls in its body.
struct WaitingServers {
  explicit WaitingServers(const std::string& path) : silent(path), stalling(path) {
    silent.never_answer();
    stalling.stall_in_body();
  }
  ScriptedServer silent;
  ScriptedServer stalling;
};

// Captures standard output and error from construction until the first read.
class Console {
 public:
  Console() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }
  ~Console() { finish(); }
  const std::string& out() {
    finish();
    return out_;
  }
  const std::string& err() {
    finish();
    return err_;
  }

 private:
  void finish() {
    if (done_) return;
    done_ = true;
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
  }
  bool done_ = false;
  std::string out_, err_;
};

// What the log file gained since the last call.
class LogTail {
 public:
  explicit LogTail(const TestApp& t) : t_(t), mark_(t.log_text().size()) {}
  std::string next() {
    std::string all = t_.log_text();
    std::string tail = all.substr(std::min(mark_, all.size()));
    mark_ = all.size();
    return tail;
  }

 private:
  const TestApp& t_;
  size_t mark_;
};

// The log text's lines without their time stamps.
inline std::vector<std::string> log_messages(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  while (from < text.size()) {
    size_t nl = text.find('\n', from);
    std::string line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    from = nl == std::string::npos ? text.size() : nl + 1;
    // "YYYY-MM-DD HH:MM:SS " in front of every line.
    out.push_back(line.size() >= 20 ? line.substr(20) : line);
  }
  return out;
}

// The test app with a translation service of its own.
struct TranslatorRig {
  explicit TranslatorRig(TranslationProvider provider) : service(std::move(provider)) {}
  ~TranslatorRig() { t.tasks.wait_idle(); }  // no task may outlive the service

  // Runs translate_text as the dispatcher does: as a task, answering through the call.
  std::shared_ptr<shell::RecordingResponder> start(const Json& args) {
    auto r = std::make_shared<shell::RecordingResponder>();
    shell::PageCall call("overlay", "translate_text", args, r);
    t.tasks.spawn([this, call = std::move(call)]() mutable { translate_text_task(app, service, std::move(call)); });
    return r;
  }
  std::shared_ptr<shell::RecordingResponder> call(const Json& args, int wait_ms = 10000) {
    auto r = start(args);
    EXPECT_TRUE(r->wait(wait_ms));
    return r;
  }

  TestApp t;
  TranslatorService service;
  App& app = t.app;
};

// The cloud reader's call, waited for.
inline Result<Json> vision(TestApp& t, const RegionFrac& region, const std::optional<std::string>& jwt,
                           const VisionOptions& options) {
  return await<Result<Json>>([&](auto done) { ocr_vision_region(t.app, t.target, region, jwt, done, options); });
}

}  // namespace orlu::test
