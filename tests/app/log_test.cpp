/*
 * Exercises the log end to end: lines are appended, then the files on disk, the answer of log_info
 * and the text on stderr are compared. A line goes to orlu.log, which moves to orlu.log.1 once it
 * is full, and a failed write is remembered until a later one succeeds. Failures are provoked with
 * directories placed where files belong or with an unresolvable data folder. Programs that would
 * be started are only recorded, and the last test lets eight threads write at once.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <thread>

#include "app/log_commands.hpp"
#include "support/test_app.hpp"

namespace orlu {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& p, size_t bytes, char fill = 'x') {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(bytes, fill);
}

TEST(Log, FirstLineCreatesTheFolderAndFileWithATimestamp) {
  test::TestApp t;
  append_log_line(t.app, "[os] build 0, windows 11 = false");
  std::string text = t.log_text();
  EXPECT_TRUE(
      std::regex_match(text, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \[os\] build 0, windows 11 = false\n)")))
      << text;
  Json info = log_info(t.app);
  EXPECT_EQ(info["exists"], true);
  EXPECT_EQ(info["bytes"], text.size());
  EXPECT_EQ(info["file"], (t.log_dir() / "orlu.log").string());
  EXPECT_EQ(info["dir"], t.log_dir().string());
  EXPECT_TRUE(info["last_error"].is_null());
  // Field order of the answer is part of its contract.
  std::vector<std::string> keys;
  for (auto& [k, v] : info.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"dir", "file", "exists", "bytes", "last_error"}));
}

TEST(Log, MessageWithLineFeedsIsWrittenUnchangedAfterOneTimestamp) {
  test::TestApp t;
  append_log_line(t.app, "a\nb\nc");
  std::string text = t.log_text();
  // The stamp takes 19 characters and the blank after it one, so the message starts at 20. The
  // second and third lines carry no stamp of their own.
  EXPECT_EQ(text.substr(20), "a\nb\nc\n");
}

struct RotationCase {
  size_t existing;
  bool rotates;
};

TEST(Log, RotatesOnceTheFileHasReachedOneMillionBytes) {
  for (auto c : {RotationCase{999'999, false}, RotationCase{1'000'000, true}, RotationCase{1'500'000, true}}) {
    test::TestApp t;
    fs::path file = t.log_dir() / "orlu.log";
    fs::path older = t.log_dir() / "orlu.log.1";
    // Ten bytes mark the old generation: if the size is still 10 afterwards it was left alone,
    // otherwise the rename has replaced it.
    write_file(older, 10, 'o');
    write_file(file, c.existing);
    // The size is judged before the new line is added. A file of 999,999 bytes therefore grows to
    // 1,000,024 without rotating, while one of exactly 1,000,000 is moved away first.
    append_log_line(t.app, "next");
    if (c.rotates) {
      EXPECT_EQ(fs::file_size(older), c.existing);
      EXPECT_EQ(fs::file_size(file), 25u);  // timestamp, blank, "next", line feed
    } else {
      EXPECT_EQ(fs::file_size(older), 10u);
      EXPECT_EQ(fs::file_size(file), c.existing + 25);
    }
  }
}

TEST(Log, FailedRotationStillAppendsAndStoresNoError) {
  test::TestApp t;
  fs::path file = t.log_dir() / "orlu.log";
  write_file(file, 1'000'000);
  // A non-empty directory in the way of the older generation makes the rename fail.
  write_file(t.log_dir() / "orlu.log.1" / "blocker", 1);
  append_log_line(t.app, "next");
  // The line lands in the full file, 1,000,000 + 25 bytes. Only a failed write counts as an error,
  // so a failed rename leaves last_error null.
  EXPECT_EQ(fs::file_size(file), 1'000'025u);
  EXPECT_TRUE(log_info(t.app)["last_error"].is_null());
}

TEST(Log, LastErrorKeepsTheMostRecentFailureUntilAWriteSucceeds) {
  test::TestApp t;
  fs::path file = t.log_dir() / "orlu.log";
  fs::create_directories(file);  // the log path is a directory: open fails
  testing::internal::CaptureStderr();
  append_log_line(t.app, "one");
  append_log_line(t.app, "two");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[log] could not write log file: open: Is a directory\n"
            "[log] could not write log file: open: Is a directory\n");
  // The stored text lacks the "[log] could not write log file: " prefix that stderr gets.
  EXPECT_EQ(log_info(t.app)["last_error"], "open: Is a directory");
  EXPECT_EQ(log_info(t.app)["exists"], true);  // metadata of the path can be read
  // The directory is empty, so this removes it and the next append can create a regular file in
  // its place.
  fs::remove(file);
  append_log_line(t.app, "three");
  EXPECT_TRUE(log_info(t.app)["last_error"].is_null());
}

TEST(Log, UnresolvableFolderIsReportedByEveryOperation) {
  test::TestApp t;
  t.shell.set_data_dir(err("no known folder"));
  testing::internal::CaptureStderr();
  append_log_line(t.app, "x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[log] could not write log file: app_log_dir: no known folder\n");
  EXPECT_EQ(
      log_info(t.app),
      (Json{
          {"dir", ""}, {"file", ""}, {"exists", false}, {"bytes", 0}, {"last_error", "app_log_dir: no known folder"}}));
  auto opened = open_log_dir(t.app);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "app_log_dir: no known folder");
}

TEST(Log, LogInfoWithoutStoredErrorReportsTheResolveFailure) {
  test::TestApp t;
  append_log_line(t.app, "fine");
  // The append before this succeeded, so no error is stored and the text can only come from
  // log_info resolving the folder itself. In the test above, the failed append had already met the
  // same error.
  t.shell.set_data_dir(err("gone"));
  EXPECT_EQ(log_info(t.app)["last_error"], "app_log_dir: gone");
}

TEST(Log, OpenLogDirCreatesTheFolderAndStartsTheFileManager) {
  test::TestApp t;
  ASSERT_TRUE(t.start());
  auto r = t.call("open_log_dir");
  ASSERT_TRUE(r->resolved()) << r->error();
  EXPECT_EQ(r->value(), t.log_dir().string());
  EXPECT_TRUE(fs::is_directory(t.log_dir()));
  auto spawned = t.system.spawned();
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].first, "xdg-open");
  EXPECT_EQ(spawned[0].second, std::vector<std::string>{t.log_dir().string()});

  t.system.set_spawn_error("No such file or directory");
  // The prefix is "explorer: " although the program started here is xdg-open.
  EXPECT_EQ(t.call("open_log_dir")->error(), "explorer: No such file or directory");
}

// A desktop without a file manager: the opener starts, finds nothing to open folders with
// and ends with a failure. The page must hear of it rather than see nothing happen.
TEST(Log, OpenLogDirReportsAnOpenerThatEndsWithAFailure) {
  test::TestApp t;
  ASSERT_TRUE(t.start());
  // Unlike a spawn error, this stands for a program that did start and failed afterwards; both
  // reach the page with the same prefix.
  t.system.set_watched_error("xdg-open ended with status 3");
  EXPECT_EQ(t.call("open_log_dir")->error(), "explorer: xdg-open ended with status 3");
}

TEST(OsInfo, LogsOnceAndClassifiesTheBuild) {
  struct Case {
    std::optional<uint32_t> build;
    Json expected;
  };
  const Case cases[] = {
      {21999, Json{{"build", 21999}, {"is_windows_11", false}}},
      {22000, Json{{"build", 22000}, {"is_windows_11", true}}},
      {std::nullopt, Json{{"build", 0}, {"is_windows_11", false}}},
  };
  // One app serves all cases, so only the first call writes a line. Moving another build to the
  // front would break the check for 21999 below.
  test::TestApp t;
  ASSERT_TRUE(t.start());
  for (const auto& c : cases) {
    t.system.set_build(c.build);
    EXPECT_EQ(t.call("os_info")->value(), c.expected);
  }
  std::string text = t.log_text();
  EXPECT_NE(text.find("[os] build 21999, windows 11 = false\n"), std::string::npos);
  // Searches again from just behind the first hit. With no hit at all npos + 1 wraps to 0 and this
  // check would pass, so it relies on the one above it.
  EXPECT_EQ(text.find("[os]", text.find("[os]") + 1), std::string::npos) << text;
}

}  // namespace
}  // namespace orlu

namespace orlu {
namespace {

TEST(Log, ConcurrentWritersNeitherInterleaveNorLoseLines) {
  test::TestApp t;
  // The pattern below reads one digit for the thread and the letters a to h, so it allows no more
  // than eight threads.
  constexpr int kThreads = 8;
  // The total has to stay between one and two million bytes: 8 * 3000 * 67 is 1,608,000. With 3800
  // lines it would be about 2,037,000, and a second rotation would overwrite the first half.
  constexpr int kLines = 3000;  // ~67 bytes a line: about 1.6 MB, one rotation
  std::vector<std::thread> threads;
  testing::internal::CaptureStdout();
  // The index is captured by value because the loop changes it while earlier threads are still
  // running.
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      for (int n = 0; n < kLines; ++n)
        append_log_line(t.app, "[test] thread=" + std::to_string(i) + " line=" + std::to_string(n) + " " +
                                   std::string(20, 'a' + i));
    });
  for (auto& th : threads) th.join();
  testing::internal::GetCapturedStdout();

  std::vector<std::string> files;
  for (auto& e : std::filesystem::directory_iterator(t.log_dir())) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"orlu.log", "orlu.log.1"}));

  // Under 2,000,000 bytes in all, so exactly one rotation happened and nothing was dropped:
  // the two generations, older first, hold every line of every thread, whole and in order.
  std::vector<int> last(kThreads, -1);
  std::regex shape(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \[test\] thread=(\d) line=(\d+) ([a-h])+)");
  size_t count = 0;
  for (const char* name : {"orlu.log.1", "orlu.log"}) {
    std::ifstream in(t.log_dir() / name);
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
      int th = std::stoi(m[1]);
      int n = std::stoi(m[2]);
      EXPECT_EQ(line.back(), 'a' + th);
      // Counting starts at -1, so each thread's first line must be 0 and each later one exactly
      // one higher. A lost line shows as a jump, such as 41 to 43. Reading the older file first
      // lets the count run on across the rotation.
      EXPECT_EQ(n, last[th] + 1) << "thread " << th;
      last[th] = n;
      ++count;
    }
  }
  EXPECT_GT(count, 0u);
  // Together with the step check above, ending at 2999 proves that all 3000 lines of the thread
  // are there.
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(last[i], kLines - 1);
}

}  // namespace
}  // namespace orlu
