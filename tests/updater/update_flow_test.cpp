/*
 * Runs whole updates against a local HTTPS server with real signatures: the check, the prompt, the
 * download, the signature check, the replaced executable and the restart, which is a stub. The
 * installed program starts as a copy of /bin/false and the offered one is /bin/true, so comparing
 * bytes tells which is in place. Server handlers run on other threads and read their settings
 * under mu. One process-wide flag marks an update in progress, and a test has to leave it free for
 * the next.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <thread>

#include "support/http_server.hpp"
#include "updater/test_peers.hpp"
#include "updater/updater.hpp"

namespace orlu {
namespace {

namespace fs = std::filesystem;
using test::read_file;

// Lines of one tag from the log, without their time stamps.
std::vector<std::string> tagged_lines(const std::string& log, const std::string& tag) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < log.size()) {
    size_t nl = log.find('\n', pos);
    std::string line = log.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    // A last line without a newline is taken whole, and moving to the end of the log stops the
    // loop.
    pos = nl == std::string::npos ? log.size() : nl + 1;
    // The time stamp fills columns 0 to 19, so the tag has to start at column 20; a tag later in
    // the message does not count.
    if (line.size() > 20 && line.compare(20, tag.size(), tag) == 0) out.push_back(line.substr(20));
  }
  return out;
}

// Polls every 5 ms on the calling thread. A condition that reads data written by tasks or handlers
// has to do its own locking.
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look, for a change that came during the final sleep.
  return condition();
}

// Builds the full three-key answer. The defaults become JSON nulls, so a comparison also requires
// the unused keys to be present and null.
Json check_result(const char* status, Json version = nullptr, Json reason = nullptr) {
  return Json{{"status", status}, {"version", version}, {"reason", reason}};
}

// A test gets its own server, client, install folder and application. The certificates and the
// signing key are shared by the suite, since making them runs external tools.
class UpdateFlow : public ::testing::Test {
 protected:
  // Must run before the first fixture object exists: the initialisers of server and client
  // dereference certs.
  static void SetUpTestSuite() {
    certs = new test::TestCertificates();
    signer = new test::SigningKey();
  }
  static void TearDownTestSuite() {
    delete certs;
    delete signer;
  }

  void SetUp() override {
    // The flag outlives the application that took it, so a leftover would turn the checks of this
    // test into "busy".
    ASSERT_FALSE(update_busy().load()) << "a previous test left the update flag taken";
    old_program = read_file("/bin/false");
    new_program = read_file("/bin/true");
    // On systems where both commands are one multi-call binary the bytes are equal, and comparing
    // them would prove nothing about the install.
    ASSERT_NE(old_program, new_program);
    exe = install_dir.path() / "orlu";
    test::write_file(exe, old_program);
    fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    server.server().Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mu);
      res.status = manifest_status;
      res.set_content(manifest_body, "application/json");
    });
    server.server().Get("/pkg", [this](const httplib::Request&, httplib::Response& res) { serve_package(res); });
    server.start();

    t.config.updater.endpoints = {server.url("/latest.json")};
    t.config.updater.pubkey = signer->pubkey_setting();
    UpdaterEnv env;
    env.client = &client;
    env.executable = exe;
    // Records the path and reports success, but the process lives on. After a successful install
    // the flag therefore stays taken, and the test has to release it by hand.
    env.restart = [this](const fs::path& p) -> Outcome {
      std::lock_guard lock(mu);
      restarted.push_back(p);
      return {};
    };
    // No delay means no start-up check; the packaged-install test relies on the server having seen
    // no request at all.
    env.startup_delay.reset();
    t.updates = env;
    ASSERT_TRUE(t.start());
    // The start-up check of setup reads the environment from a task of its own; tests
    // change the environment only after it has.
    t.tasks.wait_idle();
  }

  void TearDown() override {
    // Closing a prompt left open releases the flag that the next SetUp insists on. answer_dialog
    // returns false once nothing is open, which ends the loop.
    while (t.shell.answer_dialog(shell::DialogAnswer::Closed)) {}
    t.tasks.wait_idle();
  }

  void serve_package(httplib::Response& res) {
    std::string body;
    bool chunked;
    Hostile how;
    {
      // The settings are copied under the lock and the body is sent after it is released, so a
      // slow transfer does not block the test thread or the restart stub.
      std::lock_guard lock(mu);
      body = package;
      chunked = !package_length;
      res.status = package_status;
      how = hostile;
    }
    if (how != Hostile::None) return serve_hostile(how, res);
    // httplib calls the provider after this handler has returned, so the lambda must share
    // ownership of the bytes.
    auto data = std::make_shared<std::string>(std::move(body));
    // A 40 KiB program takes 80 pieces and about 0.8 s when chunked, long enough for several timed
    // events, but 10 pieces and about 20 ms with a length.
    const size_t piece = chunked ? 512 : 4096;
    auto provider = [data, piece, chunked](size_t offset, httplib::DataSink& sink) {
      if (offset >= data->size()) {
        // A chunked body has no length to end it, so the end has to be signalled; with a length
        // httplib stops by itself.
        if (chunked) sink.done();
        return true;
      }
      size_t n = std::min(piece, data->size() - offset);
      sink.write(data->data() + offset, n);
      std::this_thread::sleep_for(std::chrono::milliseconds(chunked ? 10 : 2));
      return true;
    };
    if (chunked) {
      res.set_chunked_content_provider("application/octet-stream", provider);
    } else {
      res.set_content_provider(
          data->size(), "application/octet-stream",
          [provider](size_t offset, size_t, httplib::DataSink& sink) { return provider(offset, sink); });
    }
  }

  // Packages that no update server should send.
  enum class Hostile {
    None,
    Announces5GiB,  // a length far over the cap, then as many zeros as the client takes
    EndlessChunks,  // no length, 1 MiB pieces without end
    OneBytePerSecond,
  };
  void serve_hostile(Hostile how, httplib::Response& res) {
    // One block is sent over and over. The server shares the process whose peak memory is
    // measured, so a body built in full would count against the download.
    auto zeros = std::make_shared<std::string>(1 << 20, '\0');
    // Ignores the offset and does not signal an end; a failed write, once the client has gone,
    // returns false and stops the transfer.
    auto stream = [zeros](size_t, httplib::DataSink& sink) { return sink.write(zeros->data(), zeros->size()); };
    switch (how) {
      case Hostile::Announces5GiB:
        // 5 << 30 is 5,368,709,120 bytes, too large for a 32-bit int, hence the uint64_t.
        res.set_content_provider(
            uint64_t{5} << 30, "application/octet-stream",
            [stream](size_t offset, size_t, httplib::DataSink& sink) { return stream(offset, sink); });
        break;
      case Hostile::EndlessChunks: res.set_chunked_content_provider("application/octet-stream", stream); break;
      case Hostile::OneBytePerSecond:
        // At this rate the announced 1 MiB would take about 12 days, so the client has to give up
        // first.
        res.set_content_provider(1 << 20, "application/octet-stream", [](size_t, size_t, httplib::DataSink& sink) {
          std::this_thread::sleep_for(std::chrono::seconds(1));
          // Checking the sink lets the handler end about a second after the client leaves.
          return sink.is_writable() && sink.write("\x7f", 1);
        });
        break;
      case Hostile::None: break;
    }
  }

  // A manifest offering `version` for the platform key, signed over `signed_bytes`.
  void offer(const std::string& version, Json notes = nullptr, std::optional<std::string> url = std::nullopt,
             std::optional<std::string> signed_bytes = std::nullopt) {
    // Passing other signed_bytes gives a genuine signature by the right key that does not fit the
    // package served.
    std::string sig = signer->sign(signed_bytes ? *signed_bytes : new_program);
    Json m = {{"version", version},
              {"notes", notes},
              {"pub_date", "2025-01-01T00:00:00Z"},
              {"platforms", {{"linux-x86_64", {{"url", url ? *url : server.url("/pkg")}, {"signature", sig}}}}}};
    serve_manifest(m.dump());
    // Taken after serve_manifest has returned, because that locks mu too and std::mutex is not
    // recursive.
    std::lock_guard lock(mu);
    package = new_program;
  }
  void serve_manifest(const std::string& body, int status = 200) {
    std::lock_guard lock(mu);
    manifest_body = body;
    manifest_status = status;
  }

  // "busy", "error" and "unsupported" are resolved answers too; a rejected command fails the test.
  Json check() {
    auto r = t.call("check_for_update");
    EXPECT_TRUE(r->resolved()) << r->error();
    return r->value();
  }
  std::vector<std::string> updater_lines() { return tagged_lines(t.log_text(), "[updater]"); }
  // Keeps the order of emission, so back() is the latest update event.
  std::vector<std::string> event_names() {
    std::vector<std::string> out;
    for (const auto& e : t.shell.events())
      if (e.event.rfind("update-", 0) == 0) out.push_back(e.event);
    return out;
  }
  bool has_event(const std::string& name) {
    for (const auto& e : event_names())
      if (e == name) return true;
    return false;
  }

  static inline test::TestCertificates* certs = nullptr;
  static inline test::SigningKey* signer = nullptr;

  std::mutex mu;
  std::string manifest_body;
  int manifest_status = 200;
  std::string package;
  // False sends the package chunked, without a Content-Length.
  bool package_length = true;
  int package_status = 200;
  Hostile hostile = Hostile::None;
  std::vector<fs::path> restarted;
  std::string old_program, new_program;

  // Members are destroyed from the bottom up: the application first, then the client and server it
  // talks to, and last the mutex and bodies the handlers read. A new member used by a handler
  // belongs above this line.
  test::TlsServer server{*certs};
  test::TrustingClient client{certs->ca};
  test::TempDir install_dir;
  fs::path exe;
  test::TestApp t;
};

TEST_F(UpdateFlow, SameOrOlderVersionIsUpToDate) {
  // The running version is 1.0.11. A pre-release ranks below its release and build metadata does
  // not count, so the last two are not newer either.
  for (const char* version : {"1.0.11", "1.0.10", "0.9.99", "1.0.11-beta.1", "1.0.11+build.7"}) {
    offer(version);
    EXPECT_EQ(check(), check_result("up_to_date")) << version;
  }
  auto lines = updater_lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "[updater] check start (manual)");
  EXPECT_EQ(lines.back(), "[updater] no update (current=1.0.11)");
  EXPECT_TRUE(t.shell.open_dialogs().empty());
  EXPECT_FALSE(update_busy().load());
}

TEST_F(UpdateFlow, AFoundUpdateOpensThePromptWithOrWithoutNotes) {
  struct Case {
    Json notes;
    std::string message;
  };
  const Case cases[] = {
      {"  Faster OCR.\n", "ORLU 1.0.12 พร้อมให้อัปเดตแล้ว\n\nFaster OCR."},
      {nullptr, "ORLU 1.0.12 พร้อมให้อัปเดตแล้ว"},
      {" \n \n", "ORLU 1.0.12 พร้อมให้อัปเดตแล้ว"},
  };
  for (const auto& c : cases) {
    offer("1.0.12", c.notes);
    EXPECT_EQ(check(), check_result("update_found", "1.0.12"));
    auto dialogs = t.shell.open_dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "มีเวอร์ชันใหม่");
    EXPECT_EQ(dialogs[0].message, c.message);
    EXPECT_EQ(dialogs[0].accept_label, "ติดตั้งเลย");
    EXPECT_EQ(dialogs[0].decline_label, "ไว้ก่อน");
    EXPECT_TRUE(update_busy().load()) << "the open prompt owns the flag";
    ASSERT_TRUE(t.shell.answer_dialog(shell::DialogAnswer::Decline));
    // There is no wait before this line: declining has to release the flag before answer_dialog
    // returns.
    EXPECT_FALSE(update_busy().load());
  }
  auto lines = updater_lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "[updater] check start (manual)");
  EXPECT_EQ(lines[lines.size() - 2], "[updater] update available version=1.0.12");
  EXPECT_EQ(lines.back(), "[updater] user declined version=1.0.12");
}

TEST_F(UpdateFlow, ACheckWhileThePromptIsOpenIsBusyUntilThePlayerAnswers) {
  offer("2.0.0");
  EXPECT_EQ(check(), check_result("update_found", "2.0.0"));
  // The second check is turned away at once; it neither waits for the answer nor opens another
  // prompt.
  EXPECT_EQ(check(), check_result("busy"));
  EXPECT_EQ(t.shell.open_dialogs().size(), 1u);
  // Closing the prompt counts as declining it.
  ASSERT_TRUE(t.shell.answer_dialog(shell::DialogAnswer::Closed));
  EXPECT_EQ(updater_lines().back(), "[updater] user declined version=2.0.0");
  // This prompt stays open, and TearDown closes it.
  EXPECT_EQ(check(), check_result("update_found", "2.0.0"));
}

TEST_F(UpdateFlow, FailuresAnswerTheirReasonAndFreeTheFlag) {
  // Wraps an entry in an otherwise good manifest, so the entry alone can cause the failure.
  auto platform_entry = [&](Json entry) {
    return Json{{"version", "1.1.0"}, {"platforms", {{"linux-x86_64", entry}}}}.dump();
  };
  struct Case {
    const char* what;
    std::string body;
    int status;
    const char* reason;
  };
  // The reasons separate a sound manifest that lacks this platform from a malformed one. The
  // hundred nested arrays are valid JSON and are refused for their depth. The row with status 500
  // has a JSON body, yet its reason is the unreadable one, so the status decides before the
  // content does.
  const Case cases[] = {
      {"no entry for this platform",
       Json{{"version", "1.1.0"}, {"platforms", {{"windows-x86_64", {{"url", "https://x/a"}, {"signature", "s"}}}}}}
           .dump(),
       200, "platform_missing"},
      {"not JSON", "{\"version\": ", 200, "manifest_invalid"},
      {"an array", "[]", 200, "manifest_invalid"},
      {"version is a number", Json{{"version", 2}, {"platforms", Json::object()}}.dump(), 200, "manifest_invalid"},
      {"no platform table", Json{{"version", "1.1.0"}}.dump(), 200, "manifest_invalid"},
      {"entry without signature", platform_entry({{"url", "https://x/a"}}), 200, "manifest_invalid"},
      {"entry is text", platform_entry("https://x/a"), 200, "manifest_invalid"},
      {"nested beyond any manifest",
       Json{{"version", "1.1.0"},
            {"platforms", {{"linux-x86_64", {{"url", "https://x/a"}, {"signature", "s"}}}}},
            {"pad", Json::parse(std::string(100, '[') + std::string(100, ']'))}}
           .dump(),
       200, "manifest_invalid"},
      {"version is not a version", Json{{"version", "1.1"}, {"platforms", Json::object()}}.dump(), 200,
       "version_invalid"},
      {"not found", "", 404, "manifest_unreadable"},
      {"server error", "{}", 500, "manifest_unreadable"},
  };
  for (const auto& c : cases) {
    serve_manifest(c.body, c.status);
    EXPECT_EQ(check(), check_result("error", nullptr, c.reason)) << c.what;
    EXPECT_EQ(updater_lines().back(), std::string("[updater] error stage=check reason=") + c.reason) << c.what;
    EXPECT_FALSE(update_busy().load()) << c.what;
  }
  EXPECT_TRUE(t.shell.open_dialogs().empty());
}

TEST_F(UpdateFlow, AProcessorWithoutPackagesIsAnUnsupportedPlatform) {
  // No restart stub is set, since no check here gets as far as a prompt.
  UpdaterEnv env;
  env.client = &client;
  env.executable = exe;
  env.platform_key = "";
  env.startup_delay.reset();
  t.updates = env;
  offer("1.0.12");
  EXPECT_EQ(check(), check_result("error", nullptr, "unsupported_platform"));
  EXPECT_FALSE(update_busy().load());
  // Only a newer version needs a package: an older one is still up to date.
  offer("1.0.11");
  EXPECT_EQ(check(), check_result("up_to_date"));
}

TEST_F(UpdateFlow, EndpointProblemsAreReportedBeforeOrInsteadOfTheRequest) {
  test::LocalHttpServer plain;
  plain.server().Get("/latest.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(Json{{"version", "9.0.0"}, {"platforms", Json::object()}}.dump(), "application/json");
  });
  plain.start();
  struct Case {
    const char* what;
    std::vector<std::string> endpoints;
    const char* reason;
  };
  const Case cases[] = {
      {"nothing configured", {}, "no_endpoints"},
      {"not an address", {"https://"}, "endpoint_invalid"},
      {"plain http is never asked", {plain.url() + "/latest.json"}, "other"},
      {"nobody listens", {"https://127.0.0.1:" + std::to_string(test::refused_port()) + "/latest.json"}, "network"},
      // A certificate the client does not trust is a failed connection, not an answer.
      {"untrusted certificate",
       {"https://localhost:" + server.url("").substr(server.url("").rfind(':') + 1) + "/latest.json"},
       "network"},
  };
  for (const auto& c : cases) {
    t.config.updater.endpoints = c.endpoints;
    EXPECT_EQ(check(), check_result("error", nullptr, c.reason)) << c.what;
    EXPECT_FALSE(update_busy().load()) << c.what;
  }
  // The plain address was turned down before a connection was made, not after an answer came back.
  EXPECT_EQ(plain.received_count(), 0u);
}

TEST_F(UpdateFlow, APackagedInstallIsUnsupportedAndLeavesTheFlagAlone) {
  t.system.set_packaged(true);
  offer("1.0.12");
  EXPECT_EQ(check(), check_result("unsupported"));
  EXPECT_TRUE(updater_lines().empty() || updater_lines().back().find("check start") == std::string::npos);
  EXPECT_TRUE(server.paths().empty());
  // Someone else holding the flag does not change that answer either.
  update_busy().store(true);
  EXPECT_EQ(check(), check_result("unsupported"));
  update_busy().store(false);
}

TEST_F(UpdateFlow, AnAcceptedUpdateReplacesTheExecutableAndRestartsIt) {
  package_length = true;
  offer("1.0.12");
  ASSERT_EQ(check(), check_result("update_found", "1.0.12"));
  ASSERT_TRUE(t.shell.answer_dialog(shell::DialogAnswer::Accept));
  // The restart is recorded on another thread, so the list is read under mu.
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mu);
    return !restarted.empty();
  }));
  // The recorded restart is not the end of the task: the log and the flag are settled when the
  // tasks are idle.
  t.tasks.wait_idle();

  EXPECT_EQ(read_file(exe), new_program);
  auto perms = fs::status(exe).permissions();
  EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
  size_t files = 0;
  for ([[maybe_unused]] const auto& f : fs::directory_iterator(install_dir.path())) ++files;
  EXPECT_EQ(files, 1u) << "nothing staged is left beside the executable";
  EXPECT_EQ(restarted, std::vector<fs::path>{exe});

  // Percent steps only grow, none is sent twice, the last is 100; then download-done.
  std::vector<int> percents;
  uint64_t last_downloaded = 0;
  for (const auto& e : t.shell.events()) {
    if (e.event != "update-progress") continue;
    EXPECT_EQ(e.target, "*");
    EXPECT_EQ(e.payload["total"], new_program.size());
    EXPECT_GE(e.payload["downloaded"].get<uint64_t>(), last_downloaded);
    last_downloaded = e.payload["downloaded"].get<uint64_t>();
    percents.push_back(e.payload["percent"].get<int>());
  }
  ASSERT_FALSE(percents.empty());
  // The strict comparison catches a repeated percent as well as a falling one.
  for (size_t i = 1; i < percents.size(); ++i) EXPECT_LT(percents[i - 1], percents[i]);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(last_downloaded, new_program.size());
  auto names = event_names();
  EXPECT_EQ(names.back(), "update-download-done");
  EXPECT_FALSE(has_event("update-error"));

  auto lines = updater_lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "[updater] download start version=1.0.12");
  EXPECT_EQ(lines[lines.size() - 2], "[updater] download done version=1.0.12");
  EXPECT_EQ(lines.back(), "[updater] install done version=1.0.12");
  // The process would have ended here, flag and all.
  EXPECT_TRUE(update_busy().load());
  // The stub returned instead of ending the process, so the flag is released here for the next
  // test.
  update_busy().store(false);
}

TEST_F(UpdateFlow, WithoutAContentLengthProgressIsTimedAndCarriesNoPercent) {
  package_length = false;
  offer("1.0.12");
  ASSERT_EQ(check(), check_result("update_found", "1.0.12"));
  // Taken before the answer, so the measured time covers the whole download and the limit on
  // events below cannot come out too low.
  const auto started = std::chrono::steady_clock::now();
  // Ok here, Yes in the next test and Accept elsewhere all start the install.
  ASSERT_TRUE(t.shell.answer_dialog(shell::DialogAnswer::Ok));
  ASSERT_TRUE(eventually([&] { return has_event("update-download-done"); }));
  const auto took = std::chrono::steady_clock::now() - started;
  // download-done goes out before the package is verified and installed, so the executable is
  // compared after the tasks are idle.
  t.tasks.wait_idle();

  int progress = 0;
  for (const auto& e : t.shell.events()) {
    if (e.event != "update-progress") continue;
    ++progress;
    EXPECT_TRUE(e.payload["total"].is_null());
    EXPECT_TRUE(e.payload["percent"].is_null());
  }
  // The package arrives in about 80 pieces 10 ms apart: the first piece, then one event per
  // 200 ms at most.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  EXPECT_GE(progress, 1);
  // The first event, one for each full 200 ms, and one spare for the edges: 850 ms allows 1 + 4 +
  // 1 = 6.
  EXPECT_LE(progress, 1 + ms / 200 + 1) << ms << " ms";
  // One event per piece would give about 80, which this fixed limit catches however long the
  // download took.
  EXPECT_LT(progress, 20);
  EXPECT_EQ(read_file(exe), new_program);
  update_busy().store(false);
}

TEST_F(UpdateFlow, APackageThatDoesNotMatchItsSignatureReplacesNothing) {
  offer("1.0.12", nullptr, std::nullopt, "some other bytes");
  ASSERT_EQ(check(), check_result("update_found", "1.0.12"));
  ASSERT_TRUE(t.shell.answer_dialog(shell::DialogAnswer::Yes));
  ASSERT_TRUE(eventually([&] { return has_event("update-error"); }));
  t.tasks.wait_idle();

  auto names = event_names();
  ASSERT_GE(names.size(), 2u);
  // The signature is checked once the whole package has arrived, so the done event comes before
  // the error.
  EXPECT_EQ(names[names.size() - 2], "update-download-done");
  EXPECT_EQ(names.back(), "update-error");
  EXPECT_EQ(t.shell.events().back().payload, Json("other"));
  EXPECT_EQ(read_file(exe), old_program);
  EXPECT_TRUE(restarted.empty());
  // Failures after the prompt is accepted are logged under the download stage, including those of
  // verification, replacement and restart.
  EXPECT_EQ(updater_lines().back(), "[updater] error stage=download reason=other");
  // The next manual check runs at once.
  EXPECT_EQ(check(), check_result("update_found", "1.0.12"));
}

TEST_F(UpdateFlow, DownloadFailuresReportTheirReason) {
  struct Case {
    const char* what;
    std::string url;
    int status;
    const char* reason;
    // Whether download-done is expected, that is, whether the package arrived in full.
    bool received;
  };
  // The plain http row points at a port that refuses connections. Its reason is "other" and not
  // "network", so the scheme is rejected before a connection is tried.
  const Case cases[] = {
      {"not found", server.url("/pkg"), 404, "other", false},
      {"plain http", "http://127.0.0.1:" + std::to_string(test::refused_port()) + "/pkg", 200, "other", false},
      {"nobody listens", "https://127.0.0.1:" + std::to_string(test::refused_port()) + "/pkg", 200, "network", false},
  };
  for (const auto& c : cases) {
    // Otherwise has_event would find the error of the previous row and the wait would end too
    // early.
    t.shell.clear_events();
    {
      std::lock_guard lock(mu);
      package_status = c.status;
    }
    offer("1.0.12", nullptr, c.url);
    ASSERT_EQ(check(), check_result("update_found", "1.0.12")) << c.what;
    ASSERT_TRUE(t.shell.answer_dialog(shell::DialogAnswer::Accept));
    ASSERT_TRUE(eventually([&] { return has_event("update-error"); })) << c.what;
    t.tasks.wait_idle();
    EXPECT_EQ(t.shell.events().back().payload, Json(c.reason)) << c.what;
    EXPECT_EQ(has_event("update-download-done"), c.received) << c.what;
    EXPECT_EQ(updater_lines().back(), std::string("[updater] error stage=download reason=") + c.reason) << c.what;
    EXPECT_FALSE(update_busy().load()) << c.what;
  }
  EXPECT_EQ(read_file(exe), old_program);
}

TEST_F(UpdateFlow, AnExecutableThatCannotBeReplacedIsAnInputOutputFailure) {
  // Its folder is gone, so nothing can be written beside it (whatever the process's rights).
  UpdaterEnv env;
  env.client = &client;
  env.executable = install_dir.path() / "gone" / "orlu";
  // Set to show that a failed replacement does not reach the restart.
  env.restart = [this](const fs::path& p) -> Outcome {
    std::lock_guard lock(mu);
    restarted.push_back(p);
    return {};
  };
  env.startup_delay.reset();
  t.updates = env;
  offer("1.0.12");
  ASSERT_EQ(check(), check_result("update_found", "1.0.12"));
  ASSERT_TRUE(t.shell.answer_dialog(shell::DialogAnswer::Accept));
  ASSERT_TRUE(eventually([&] { return has_event("update-error"); }));
  t.tasks.wait_idle();
  EXPECT_EQ(t.shell.events().back().payload, Json("io"));
  EXPECT_EQ(updater_lines().back(), "[updater] error stage=download reason=io");
  EXPECT_TRUE(restarted.empty());
  EXPECT_FALSE(update_busy().load());
}

TEST_F(UpdateFlow, ARestartThatCannotHappenIsReportedAndFreesTheFlag) {
  UpdaterEnv env;
  env.client = &client;
  env.executable = exe;
  // The restart comes after the replacement, so this failure finds the new program already in
  // place.
  env.restart = [](const fs::path&) -> Outcome { return err("exec failed"); };
  env.startup_delay.reset();
  t.updates = env;
  offer("1.0.12");
  ASSERT_EQ(check(), check_result("update_found", "1.0.12"));
  ASSERT_TRUE(t.shell.answer_dialog(shell::DialogAnswer::Accept));
  ASSERT_TRUE(eventually([&] { return has_event("update-error"); }));
  t.tasks.wait_idle();
  auto lines = updater_lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "[updater] install done version=1.0.12");
  // The text "exec failed" appears neither here nor in the event; both carry the reason code.
  EXPECT_EQ(lines.back(), "[updater] error stage=download reason=other");
  EXPECT_EQ(t.shell.events().back().payload, Json("other"));
  // The new program is in place and starts next time; nothing keeps the flag.
  EXPECT_EQ(read_file(exe), new_program);
  EXPECT_FALSE(update_busy().load());
}

TEST_F(UpdateFlow, TheStartUpCheckWaitsThenPromptsAndNeverSaysManual) {
  UpdaterEnv env;
  env.client = &client;
  env.executable = exe;
  env.restart = [](const fs::path&) -> Outcome { return {}; };
  env.startup_delay = std::chrono::milliseconds(300);
  t.updates = env;
  offer("1.0.12");
  const auto started = std::chrono::steady_clock::now();
  startup_update_check(t.app, &t.updates);
  // The wait does not hold the flag: a manual check in it runs and prompts.
  EXPECT_FALSE(update_busy().load());
  ASSERT_TRUE(eventually([&] { return !t.shell.open_dialogs().empty(); }));
  // Timers may fire a hair early; the check still clearly waited.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(280));
  // The prompt opened by the start-up check holds the flag just as a manual one does.
  EXPECT_EQ(check(), check_result("busy"));
  auto lines = updater_lines();
  // Whole lines are compared, so the manual form is not counted here. The manual check that was
  // answered "busy" left no line of its own.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[updater] check start"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[updater] check start (manual)"), 0);

  // A start-up check that finds the flag taken ends without a trace.
  startup_update_check(t.app, &t.updates);
  // 100 ms longer than the delay, so the second check has had its turn before the log is compared.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  t.tasks.wait_idle();
  EXPECT_EQ(updater_lines(), lines);
  EXPECT_EQ(t.shell.open_dialogs().size(), 1u);
}

TEST_F(UpdateFlow, ADroppedPromptFreesTheFlag) {
  offer("1.0.12");
  {
    // A second application on the same server, client and process-wide flag. Its environment and
    // updater settings are filled in before it starts.
    test::TestApp other;
    UpdaterEnv env;
    env.client = &client;
    env.startup_delay.reset();
    other.updates = env;
    other.config.updater = t.config.updater;
    ASSERT_TRUE(other.start());
    auto r = other.call("check_for_update");
    EXPECT_EQ(r->value(), check_result("update_found", "1.0.12"));
    EXPECT_TRUE(update_busy().load());
  }  // its shell goes away with the prompt unanswered
  EXPECT_FALSE(update_busy().load());
}

// The most memory this process has held so far, in bytes.
uint64_t peak_resident_bytes() {
  // The kernel gives VmHWM in kB: "VmHWM: 20480 kB" becomes 20480 * 1024 = 20,971,520 bytes. It is
  // a high-water mark and does not drop when memory is freed, so the difference of two readings
  // shows new peaks, not current use.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

// Whatever a hostile server sends, the package never fills memory, and a refused or stalled
// download ends with an error, frees the flag and leaves nothing beside the executable.
TEST_F(UpdateFlow, AHostilePackageServerCostsLittleMemoryAndGivesUp) {
  struct Case {
    const char* what;
    Hostile how;
    std::optional<uint64_t> cap;  // the shipped cap unless set
    std::chrono::seconds within;
  };
  const Case cases[] = {
      // Refused on its announced length, before any of it is read.
      {"a length of 5 GiB", Hostile::Announces5GiB, std::nullopt, std::chrono::seconds(10)},
      // Read until the cap, and written to disk on the way rather than kept: a cap of 160 MiB
      // here, so the test does not write a whole GiB.
      {"endless chunks", Hostile::EndlessChunks, uint64_t{160} << 20, std::chrono::seconds(50)},
      // The shipped low-speed limit: under 1 KiB/s for 30 s.
      {"one byte a second", Hostile::OneBytePerSecond, std::nullopt, std::chrono::seconds(60)},
  };
  // Well under the 160 MiB cap of the endless case, so a download that kept its bytes in memory up
  // to the cap would exceed it.
  constexpr uint64_t kMostExtraMemory = uint64_t{64} << 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UpdaterEnv env;
    env.client = &client;
    env.executable = exe;
    env.restart = [](const fs::path&) -> Outcome { return {}; };
    env.startup_delay.reset();
    // An empty value leaves the shipped cap in force.
    env.package_max_bytes = c.cap;
    t.updates = env;
    t.shell.clear_events();
    offer("1.0.12");
    {
      std::lock_guard lock(mu);
      // The package handler alone looks at this, so the manifest is still served normally and the
      // check succeeds.
      hostile = c.how;
    }
    ASSERT_EQ(check(), check_result("update_found", "1.0.12"));
    // What lies beside the executable when the error goes out: the page may offer the next
    // try at once, so nothing of this one may still be waiting to be removed.
    std::atomic<int> files_at_error{-1};
    t.shell.on_emit([&](const shell::RecordedEvent& e) {
      if (e.event != "update-error") return;
      int files = 0;
      for ([[maybe_unused]] const auto& f : fs::directory_iterator(install_dir.path())) ++files;
      files_at_error = files;
    });
    // Read after the offer and the check, so the memory they used is already part of the mark and
    // not blamed on the download.
    uint64_t before = peak_resident_bytes();
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(t.shell.answer_dialog(shell::DialogAnswer::Accept));
    // Waits 5 s beyond the limit, so a slightly late end still reaches the measurements and fails
    // on its time below.
    ASSERT_TRUE(eventually([&] { return has_event("update-error"); }, c.within + std::chrono::seconds(5)));
    auto took = std::chrono::steady_clock::now() - started;
    t.tasks.wait_idle();
    uint64_t extra = peak_resident_bytes() - before;
    std::cout << "[ hostile  ] " << c.what << ": gave up after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms, peak memory +"
              << extra / (1 << 20) << " MiB\n";
    EXPECT_LT(took, c.within);
    EXPECT_LT(extra, kMostExtraMemory);
    // The refused length, the exceeded cap and the stalled transfer share one reason.
    EXPECT_EQ(t.shell.events().back().payload, Json("network"));
    EXPECT_FALSE(has_event("update-download-done"));
    EXPECT_FALSE(update_busy().load());
    EXPECT_EQ(read_file(exe), old_program);
    size_t files = 0;
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(install_dir.path())) ++files;
    EXPECT_EQ(files, 1u) << "a partial package was left beside the executable";
    EXPECT_EQ(files_at_error.load(), 1) << "the partial package was still there when the error was reported";
    // The hook refers to locals of this pass of the loop and must be gone before they are.
    t.shell.on_emit(nullptr);
  }
  // A manual check after them is answered, not "busy".
  {
    std::lock_guard lock(mu);
    hostile = Hostile::None;
  }
  EXPECT_EQ(check(), check_result("update_found", "1.0.12"));
  // Releases the flag that the open prompt holds.
  ASSERT_TRUE(t.shell.answer_dialog(shell::DialogAnswer::Decline));
}

}  // namespace
}  // namespace orlu
