#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "screen_fixture.hpp"

namespace orlu {
namespace {

using platform::EngineResult;
using test::kGamePid;
using test::ScreenTest;

using ReadingCommands = ScreenTest;

// The on-device readings of the screen leave the calling thread at once (it serves the
// windows), run one at a time, and answer in the order they were asked. A reading of an image
// file keeps to a line of its own and is answered while they wait.
TEST_F(ReadingCommands, RunOffTheCallingThreadOneAtATimeInOrder) {
  t.desktop.add_window(game(1, {0, 0, 960, 540}));
  t.target.set(RememberedTarget{1, kGamePid});
  t.ocr.set_languages(std::vector<std::string>{"en-US", "ja", "ko"});

  std::mutex mu;
  std::condition_variable cv;
  bool released = false;
  int running = 0, most_at_once = 0;
  std::vector<std::string> order;
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> on_caller{false};
  t.ocr.set_script([&](const platform::BitmapView&, const std::optional<std::string>& tag) -> Result<EngineResult> {
    if (std::this_thread::get_id() == caller) on_caller = true;
    std::unique_lock lock(mu);
    most_at_once = std::max(most_at_once, ++running);
    order.push_back(tag.value_or(""));
    cv.wait(lock, [&] { return released; });
    --running;
    EngineResult e;
    e.text = "text " + tag.value_or("");
    return e;
  });

  const Json region{{"fx", 0.1}, {"fy", 0.1}, {"fw", 0.3}, {"fh", 0.3}};
  std::vector<std::shared_ptr<shell::RecordingResponder>> answers;
  for (const char* lang : {"ja", "en", "ko"}) {
    Json args = region;
    args["lang"] = lang;
    answers.push_back(std::make_shared<shell::RecordingResponder>());
    // Returns while the recognizer is held: the reading did not run on this thread.
    ASSERT_TRUE(t.shell.call("overlay", "ocr_screen_region_frac", args, answers.back()));
  }
  auto file = std::make_shared<shell::RecordingResponder>();
  ASSERT_TRUE(t.shell.call("main", "ocr_image_file", Json{{"path", "  "}}, file));
  // Judged once the readings are let go: a failed check here must not leave them held.
  const bool file_answered = file->wait();
  for (auto& r : answers) EXPECT_EQ(r->answers(), 0);

  {
    std::lock_guard lock(mu);
    released = true;
  }
  cv.notify_all();
  EXPECT_TRUE(file_answered) << "a file reading waited behind the readings of the screen";
  EXPECT_EQ(file->error(), "empty image path");
  for (auto& r : answers) ASSERT_TRUE(r->wait());
  EXPECT_FALSE(on_caller.load());
  EXPECT_EQ(most_at_once, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"ja", "en", "ko"}));
  const char* texts[] = {"text ja", "text en", "text ko"};
  for (size_t i = 0; i < answers.size(); ++i) {
    ASSERT_TRUE(answers[i]->resolved()) << answers[i]->error();
    EXPECT_EQ(answers[i]->value()["text"], texts[i]);
  }
}

// However long a file takes to read, the hotkey's reading of the game is answered meanwhile;
// the files' own readings still come one at a time, in order.
TEST_F(ReadingCommands, AFileReadingNeverHoldsUpAReadingOfTheScreen) {
  t.desktop.add_window(game(1, {0, 0, 960, 540}));
  t.target.set(RememberedTarget{1, kGamePid});
  // A 2 x 1 picture, 24 bits: what the recognizer is handed for the file.
  const unsigned char bmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0,  0, 0, 54, 0, 0, 0, 40,  0,   0, 0, 2, 0, 0,
                               0,   1,   0,  0, 0, 1, 0, 24, 0, 0, 0,  0, 0, 8, 0,   0,   0, 0, 0, 0, 0,
                               0,   0,   0,  0, 0, 0, 0, 0,  0, 0, 0,  0, 0, 0, 255, 255, 0, 0, 0, 0};
  const auto path = t.data.path() / "held.bmp";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);

  std::mutex mu;
  std::condition_variable cv;
  bool file_entered = false, released = false;
  int files_at_once = 0, most_files_at_once = 0;
  t.ocr.set_script([&](const platform::BitmapView& b, const std::optional<std::string>&) -> Result<EngineResult> {
    EngineResult e;
    if (b.width != 2 || b.height != 1) {
      e.text = "screen";
      return e;
    }
    std::unique_lock lock(mu);
    file_entered = true;
    most_files_at_once = std::max(most_files_at_once, ++files_at_once);
    cv.notify_all();
    cv.wait(lock, [&] { return released; });
    --files_at_once;
    e.text = "file";
    return e;
  });

  std::vector<std::shared_ptr<shell::RecordingResponder>> files;
  for (int i = 0; i < 2; ++i) {
    files.push_back(std::make_shared<shell::RecordingResponder>());
    ASSERT_TRUE(t.shell.call("main", "ocr_image_file", Json{{"path", path.string()}}, files.back()));
  }
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return file_entered; });
  }
  auto screen = std::make_shared<shell::RecordingResponder>();
  ASSERT_TRUE(t.shell.call("overlay", "ocr_screen_region_frac",
                           Json{{"fx", 0.1}, {"fy", 0.1}, {"fw", 0.3}, {"fh", 0.3}}, screen));
  const bool answered = screen->wait(30000);
  {
    std::lock_guard lock(mu);
    released = true;
  }
  cv.notify_all();
  ASSERT_TRUE(answered) << "the reading of the screen waited for the file";
  ASSERT_TRUE(screen->resolved()) << screen->error();
  EXPECT_EQ(screen->value()["text"], "screen");
  for (auto& f : files) {
    ASSERT_TRUE(f->wait());
    ASSERT_TRUE(f->resolved()) << f->error();
    EXPECT_EQ(f->value()["text"], "file");
  }
  EXPECT_EQ(most_files_at_once, 1);
}

}  // namespace
}  // namespace orlu
