/*
 * Runs language pack installs through the app's own commands, with a scripted recognizer and a
 * fake installer in place of the real ones, and checks three things for each: the answer, the
 * status read afterwards and the log lines. An install first asks the recognizer whether the pack
 * is there, then runs the installer, asks again, and after a successful exit keeps asking for a
 * while. The running install and the last result belong to the process and not to one test's app,
 * so they carry over from test to test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ocrpack/install.hpp"
#include "support/test_app.hpp"

namespace orlu {
namespace {

using platform::InstallerOutcome;

// A recognizer whose language list can change after a given number of queries, the way a
// freshly installed pack shows up a little after its installer ended.
class ScriptedLanguages : public platform::OcrEngine {
 public:
  // The count goes up before the failure check, so a failing query counts too. The late tag is put
  // on a copy and tags_ stays as it was set; as the count only grows, every later query lists the
  // tag as well.
  Result<std::vector<std::string>> recognizer_languages() override {
    std::lock_guard lock(mu_);
    ++queries_;
    if (failing_) return err("engine unavailable");
    auto tags = tags_;
    if (appear_ && queries_ >= appear_at_) tags.push_back(*appear_);
    return tags;
  }
  Result<platform::EngineResult> recognize(const platform::BitmapView&, const std::optional<std::string>&,
                                           platform::Readers) override {
    return err("recognize: not in these tests");
  }
  void set(std::vector<std::string> tags) {
    std::lock_guard lock(mu_);
    tags_ = std::move(tags);
  }
  void add(const std::string& tag) {
    std::lock_guard lock(mu_);
    tags_.push_back(tag);
  }
  // `tag` is listed from the n-th query on (counting from the next one).
  void appear_at(int n, std::string tag) {
    std::lock_guard lock(mu_);
    // With 2 queries already made and n = 5 the threshold is 7, which the fifth query from here
    // reaches, because the count is raised before it is compared.
    appear_at_ = queries_ + n;
    appear_ = std::move(tag);
  }
  void fail(bool f) {
    std::lock_guard lock(mu_);
    failing_ = f;
  }

 private:
  // Guards all the fields below, since a test may change them while an install it started is
  // asking for the list.
  std::mutex mu_;
  std::vector<std::string> tags_{"en-US"};
  std::optional<std::string> appear_;
  int appear_at_ = 0;
  int queries_ = 0;
  bool failing_ = false;
};

// Returns the log lines that carry the [ocrpack] tag at column 20, without the 20 characters in
// front of it, so that expected lines need not know that prefix. The length test comes first
// because compare() throws when its start lies past the end of a short line. A last line without a
// newline is still read.
std::vector<std::string> ocrpack_lines(const std::string& log) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < log.size()) {
    size_t nl = log.find('\n', pos);
    std::string line = log.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? log.size() : nl + 1;
    if (line.size() > 20 && line.compare(20, 9, "[ocrpack]") == 0) out.push_back(line.substr(20));
  }
  return out;
}

// Compared as a whole object, so an answer with a member too many or too few fails as well.
Json answer(const char* status, bool ready) { return Json{{"status", status}, {"engine_ready", ready}}; }

// Holds one app with its scripted recognizer. Tests either wait for an answer with install(), or
// use start_install() to look at the app while the installer is still running.
class PackInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    // Put in place before the app starts, so that the started app finds the scripted recognizer
    // from its first query.
    t.app.platform.ocr = &engine;
    ASSERT_TRUE(t.start());
  }

  // Starts an install like the settings page does; the answer comes later.
  std::shared_ptr<shell::RecordingResponder> start_install(const std::string& key) {
    auto r = std::make_shared<shell::RecordingResponder>();
    t.shell.call("main", "install_ocr_pack", Json{{"key", key}}, r);
    return r;
  }
  // Waits for the answer and returns it. The checks are EXPECT and not ASSERT because an ASSERT
  // can only be used in a function that returns void. Installs that go through the grace checks
  // last longer than the default 5 seconds and must pass a larger limit.
  Json install(const std::string& key, int wait_ms = 5000) {
    auto r = start_install(key);
    EXPECT_TRUE(r->wait(wait_ms)) << "no answer for " << key;
    EXPECT_TRUE(r->resolved()) << r->error();
    return r->value();
  }
  Json status() { return t.call("ocr_packs_status")->value(); }
  // Gives the lines of the whole test so far; a test that wants only the newest must remember the
  // earlier count.
  std::vector<std::string> lines() { return ocrpack_lines(t.log_text()); }

  // Must stay declared before the app: members are destroyed in reverse order, so the app, which
  // holds a pointer to the engine, goes first.
  ScriptedLanguages engine;
  test::TestApp t;
};

TEST_F(PackInstall, WithNoInstallSinceStartTheStatusHasNoRunningOrLastInstall) {
  if (ocrpack::installing_pack() || ocrpack::last_pack_result())
    GTEST_SKIP() << "an earlier test of this process installed a pack";
  // Members with nothing to tell are null and not left out, so a reader can rely on finding every
  // name.
  Json expected = {{"supported", true},
                   {"packs",
                    {{{"key", "en-US"}, {"installed", true}},
                     {{"key", "ja"}, {"installed", false}},
                     {{"key", "ko"}, {"installed", false}},
                     {{"key", "zh-Hans-CN"}, {"installed", false}},
                     {{"key", "zh-Hant-TW"}, {"installed", false}}}},
                   {"installing_key", nullptr},
                   {"installing_secs", nullptr},
                   {"last_key", nullptr},
                   {"last_status", nullptr},
                   {"timeout_secs", 900}};
  EXPECT_EQ(status(), expected);
  EXPECT_EQ(status().dump(), expected.dump()) << "member order";
}

// A tag counts only when it is the whole key: ja-JP does not serve for ja, nor zh-Hans for
// zh-Hans-CN, and a trailing blank makes a different tag.
TEST_F(PackInstall, InstalledTagsMatchKeysWholeAndIgnoringOnlyAsciiCase) {
  struct Case {
    std::vector<std::string> tags;
    std::vector<bool> installed;  // en-US, ja, ko, zh-Hans-CN, zh-Hant-TW
  };
  const Case cases[] = {
      {{"EN-us"}, {true, false, false, false, false}},
      {{"ja-JP", "zh-Hans", "ko-KR"}, {false, false, false, false, false}},
      {{"JA", "zh-hant-tw", "ZH-HANS-CN", "ko"}, {false, true, true, true, true}},
      {{"en-US "}, {false, false, false, false, false}},
      // Only A-Z fold: a dotless capital I is not an "i".
      {{"en-\xC4\xB0S"}, {false, false, false, false, false}},
      {{}, {false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    engine.set(c.tags);
    auto packs = status()["packs"];
    // The packs come in a fixed order, so the i-th flag belongs to the i-th pack. The size must be
    // right before the loop indexes up to 4.
    ASSERT_EQ(packs.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(packs[i]["installed"], c.installed[i]) << packs[i]["key"];
  }
  // A recognizer that cannot be asked has nothing installed.
  engine.set({"en-US", "ja"});
  // Both tags are still set, so only the failing query can turn their flags to false.
  engine.fail(true);
  for (const auto& p : status()["packs"]) EXPECT_FALSE(p["installed"].get<bool>());
}

TEST_F(PackInstall, APackagedProcessListsThePacksButInstallsNothing) {
  t.system.set_packaged(true);
  auto s = status();
  EXPECT_FALSE(s["supported"].get<bool>());
  EXPECT_TRUE(s["packs"][0]["installed"].get<bool>());
  EXPECT_FALSE(s["packs"][1]["installed"].get<bool>());

  // The packaged check outranks the one for a present pack: en-US is installed and still answers
  // unsupported, while engine_ready goes on telling whether the language can be used.
  EXPECT_EQ(install("en-US"), answer("unsupported", true));
  EXPECT_EQ(install("ja"), answer("unsupported", false));
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"[ocrpack] unsupported build key=en-US", "[ocrpack] unsupported build key=ja"}));
  EXPECT_TRUE(t.elevation.jobs().empty());
}

// Keys are compared exactly, case included, although the recognizer's tags are matched without
// regard to ASCII case. So en-us is refused even with en-US installed.
TEST_F(PackInstall, KeysOutsideTheTableAreRejectedWithOneLine) {
  for (const char* key : {"EN-US", "en-us", "ja-JP", "th", "", "en-US "}) {
    EXPECT_EQ(install(key), answer("unknown_key", false)) << key;
  }
  // One line for each of the six keys, and the refused text is not repeated in it.
  EXPECT_EQ(lines(), std::vector<std::string>(6, "[ocrpack] rejected an unknown key"));
  EXPECT_TRUE(t.elevation.jobs().empty());

  // A key that is missing or not a string makes the call itself fail; a string outside the table
  // resolves with a status.
  auto r = t.call("install_ocr_pack", Json::object());
  EXPECT_FALSE(r->resolved());
  EXPECT_EQ(r->error(),
            "invalid args `key` for command `install_ocr_pack`: command install_ocr_pack missing required key key");
  r = t.call("install_ocr_pack", Json{{"key", 7}});
  EXPECT_FALSE(r->resolved());
}

TEST_F(PackInstall, AnAlreadyPresentPackIsRecordedWithoutRunningTheInstaller) {
  EXPECT_EQ(install("en-US"), answer("already_installed", true));
  EXPECT_EQ(lines(), std::vector<std::string>{"[ocrpack] already installed key=en-US"});
  EXPECT_TRUE(t.elevation.jobs().empty());
  auto s = status();
  EXPECT_EQ(s["last_key"], "en-US");
  EXPECT_EQ(s["last_status"], "already_installed");
}

// The recognizer never lists ja here, so the post-check is false each time and the installer's
// outcome alone decides the status. A declined prompt is the one case that ends as cancelled,
// without an error line. None of the outcomes is a clean exit, so no grace lines are expected.
TEST_F(PackInstall, EveryInstallerOutcomeEndsInItsStatusAndLines) {
  struct Case {
    const char* what;
    std::optional<InstallerOutcome> outcome;  // nullopt: the worker itself fails
    const char* outcome_text;
    const char* status;
    const char* status_line;
  };
  const Case cases[] = {
      {"declined prompt", InstallerOutcome::failure("elevation_declined"), "elevation_declined", "cancelled",
       "[ocrpack] cancelled key=ja"},
      {"time-out", InstallerOutcome::failure("timeout"), "timeout", "timeout", "[ocrpack] error key=ja reason=timeout"},
      {"staged rollback", InstallerOutcome::exit_code(4), "exit_nonzero code=4", "failed",
       "[ocrpack] error key=ja reason=staged_rollback"},
      {"not installed", InstallerOutcome::exit_code(1), "exit_nonzero code=1", "failed",
       "[ocrpack] error key=ja reason=not_installed_after_attempt"},
      {"unexpected code", InstallerOutcome::exit_code(-1), "exit_nonzero code=-1", "failed",
       "[ocrpack] error key=ja reason=unexpected_exit"},
      {"elevation failed", InstallerOutcome::failure("elevation_failed"), "elevation_failed", "failed",
       "[ocrpack] error key=ja reason=elevation_failed"},
      {"no process", InstallerOutcome::failure("elevated_process_not_started"), "elevated_process_not_started",
       "failed", "[ocrpack] error key=ja reason=elevated_process_not_started"},
      {"wait failed", InstallerOutcome::failure("wait_failed"), "wait_failed", "failed",
       "[ocrpack] error key=ja reason=wait_failed"},
      {"no exit code", InstallerOutcome::failure("exit_code_unavailable"), "exit_code_unavailable", "failed",
       "[ocrpack] error key=ja reason=exit_code_unavailable"},
      {"worker failed", std::nullopt, "join_failed", "failed", "[ocrpack] error key=ja reason=join_failed"},
  };
  for (const auto& c : cases) {
    size_t before = lines().size();
    if (c.outcome)
      t.elevation.push(*c.outcome);
    else
      t.elevation.push_worker_failure();
    EXPECT_EQ(install("ja"), answer(c.status, false)) << c.what;
    // Read straight after the answer, so the final line must be in the log before the answer is
    // given. The log keeps growing over the cases, hence the cut at the earlier count.
    auto all = lines();
    std::vector<std::string> got(all.begin() + static_cast<long>(before), all.end());
    std::vector<std::string> expected = {
        "[ocrpack] install start key=ja",
        "[ocrpack] wait start key=ja timeout_secs=900",
        std::string("[ocrpack] wait end key=ja outcome=") + c.outcome_text,
        "[ocrpack] post-check key=ja available=false",
        c.status_line,
        std::string("[ocrpack] final key=ja status=") + c.status,
    };
    EXPECT_EQ(got, expected) << c.what;
    auto s = status();
    EXPECT_EQ(s["last_key"], "ja") << c.what;
    EXPECT_EQ(s["last_status"], c.status) << c.what;
    EXPECT_TRUE(s["installing_key"].is_null()) << c.what;
  }
  // Each case reached the installer exactly once, the one whose worker failed included.
  EXPECT_EQ(t.elevation.jobs().size(), std::size(cases));
}

TEST_F(PackInstall, APackPresentAfterAFailedInstallerCountsAsInstalled) {
  // Windows finished the pack although the wait timed out.
  t.elevation.push(InstallerOutcome::failure("timeout"), [this] { engine.add("ko"); });
  // The post-check has the last word: the pushed action lists ko while the installer runs, so the
  // reported time-out no longer matters.
  EXPECT_EQ(install("ko"), answer("installed", true));
  auto l = lines();
  // Without this check, a shorter list would make the unsigned index below wrap around.
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[l.size() - 3], "[ocrpack] post-check key=ko available=true");
  EXPECT_EQ(l[l.size() - 2], "[ocrpack] installed key=ko engine_ready=true");
  EXPECT_EQ(l.back(), "[ocrpack] final key=ko status=installed");
}

TEST_F(PackInstall, ALanguageListedAtTheThirdGraceCheckIsInstalled) {
  // Queries: before the install, the post-check, then grace checks 1, 2 and 3.
  engine.appear_at(5, "zh-Hans-CN");
  // The count of 5 is one query before the install, one post-check and three grace checks. No
  // outcome is pushed, so the fake installer ends with exit code 0, which is what leads to the
  // grace checks.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(install("zh-Hans-CN", 15000), answer("installed", true));
  const auto took = std::chrono::steady_clock::now() - started;
  // Each check comes after a 2000 ms pause, so the third falls at 6 seconds. Staying under 8 shows
  // that the checks end once the language is listed, since a fourth would fall there.
  EXPECT_GE(took, std::chrono::milliseconds(6000));
  EXPECT_LT(took, std::chrono::milliseconds(8000));
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "[ocrpack] install start key=zh-Hans-CN",
                         "[ocrpack] wait start key=zh-Hans-CN timeout_secs=900",
                         "[ocrpack] wait end key=zh-Hans-CN outcome=exit_ok",
                         "[ocrpack] post-check key=zh-Hans-CN available=false",
                         "[ocrpack] grace start key=zh-Hans-CN attempts=5 interval_ms=2000",
                         "[ocrpack] grace check key=zh-Hans-CN attempt=1 available=false",
                         "[ocrpack] grace check key=zh-Hans-CN attempt=2 available=false",
                         "[ocrpack] grace check key=zh-Hans-CN attempt=3 available=true",
                         "[ocrpack] grace end key=zh-Hans-CN outcome=available",
                         "[ocrpack] installed key=zh-Hans-CN engine_ready=true",
                         "[ocrpack] final key=zh-Hans-CN status=installed",
                     }));
  EXPECT_EQ(status()["last_status"], "installed");
}

TEST_F(PackInstall, ALanguageThatNeverAppearsIsInstalledNotReady) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(install("zh-Hant-TW", 15000), answer("installed_not_ready", false));
  // All five pauses of 2000 ms must have passed before the app gives up. The installer did
  // succeed, so the status is not failed.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(10000));
  std::vector<std::string> expected = {
      "[ocrpack] install start key=zh-Hant-TW",
      "[ocrpack] wait start key=zh-Hant-TW timeout_secs=900",
      "[ocrpack] wait end key=zh-Hant-TW outcome=exit_ok",
      "[ocrpack] post-check key=zh-Hant-TW available=false",
      "[ocrpack] grace start key=zh-Hant-TW attempts=5 interval_ms=2000",
  };
  for (int n = 1; n <= 5; ++n)
    expected.push_back("[ocrpack] grace check key=zh-Hant-TW attempt=" + std::to_string(n) + " available=false");
  expected.push_back("[ocrpack] grace end key=zh-Hant-TW outcome=still_missing");
  expected.push_back("[ocrpack] installed_not_ready key=zh-Hant-TW");
  expected.push_back("[ocrpack] final key=zh-Hant-TW status=installed_not_ready");
  EXPECT_EQ(lines(), expected);
}

TEST_F(PackInstall, OneInstallAtATimeAndTheStatusShowsTheRunningOne) {
  // A finished result from before, which the new install hides.
  EXPECT_EQ(install("en-US"), answer("already_installed", true));
  // From here the fake installer stays running until release(), which keeps the install slot taken
  // for the checks in between.
  t.elevation.hold();
  auto first = start_install("ja");
  ASSERT_TRUE(t.elevation.wait_running());

  auto s = status();
  EXPECT_EQ(s["installing_key"], "ja");
  // Whole seconds, so this holds as long as the status is read within the first second of the
  // install.
  EXPECT_EQ(s["installing_secs"], 0);
  EXPECT_TRUE(s["last_key"].is_null());
  EXPECT_TRUE(s["last_status"].is_null());

  size_t lines_before = lines().size();
  EXPECT_EQ(install("ko"), answer("busy", false));
  EXPECT_EQ(lines().size(), lines_before) << "a busy answer writes nothing";

  // A pack that is present answers at once, even now, and becomes the last result.
  EXPECT_EQ(install("en-US"), answer("already_installed", true));
  s = status();
  EXPECT_EQ(s["installing_key"], "ja");
  EXPECT_EQ(s["last_key"], "en-US");
  EXPECT_EQ(s["last_status"], "already_installed");

  // Pushed before the release, because a released installer with no outcome waiting would report
  // success.
  t.elevation.push(InstallerOutcome::exit_code(1));
  t.elevation.release();
  ASSERT_TRUE(first->wait(5000));
  EXPECT_EQ(first->value(), answer("failed", false));
  EXPECT_EQ(t.elevation.jobs().size(), 1u) << "the busy call started no installer";
  s = status();
  EXPECT_TRUE(s["installing_key"].is_null());
  EXPECT_TRUE(s["installing_secs"].is_null());
  // The install that ends later replaces the en-US result recorded while it was running.
  EXPECT_EQ(s["last_key"], "ja");
  EXPECT_EQ(s["last_status"], "failed");

  // The slot is free again.
  t.elevation.push(InstallerOutcome::failure("elevation_declined"));
  EXPECT_EQ(install("ko"), answer("cancelled", false));
}

TEST_F(PackInstall, TwoInstallsStartedTogetherLetExactlyOneThrough) {
  t.elevation.push(InstallerOutcome::exit_code(1));
  // Held before either call starts, so the first install cannot finish and free the slot for the
  // second.
  t.elevation.hold();
  auto a = start_install("ja");
  auto b = start_install("ko");
  // One of them reaches the installer; the other answers busy without waiting for it.
  ASSERT_TRUE(t.elevation.wait_running());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Which of the two gets the slot is left open, so both are polled; the deadline keeps a run in
  // which neither answers from hanging.
  while (!a->resolved() && !b->resolved() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // True only if exactly one has answered: both would mean that the installer was not waited for,
  // neither that the busy call was stuck behind it.
  ASSERT_NE(a->resolved(), b->resolved());
  // Tell the two apart before the installer is let go: afterwards both have answered.
  const bool a_was_busy = a->resolved();
  auto& busy = a_was_busy ? a : b;
  auto& ran = a_was_busy ? b : a;
  EXPECT_EQ(busy->value(), answer("busy", false));
  t.elevation.release();
  ASSERT_TRUE(ran->wait(5000));
  EXPECT_EQ(ran->value(), answer("failed", false));
  EXPECT_EQ(t.elevation.jobs().size(), 1u);
}

}  // namespace
}  // namespace orlu
