#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "ocr/reading.hpp"
#include "screen_fixture.hpp"

namespace orlu {
namespace {

using platform::EngineResult;
using platform::PictureView;
using platform::SeenLine;
using platform::SeenWord;
using test::kGamePid;
using test::ScreenTest;

using ReadingCommands = ScreenTest;

// Writes a 2 x 1 picture, 24 bits, of the two colours (blue, green, red) to `path`.
std::filesystem::path bmp_2x1(const std::filesystem::path& path, std::array<unsigned char, 3> left,
                              std::array<unsigned char, 3> right) {
  std::vector<unsigned char> bmp{'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                                 40,  0,   0,  0, 2, 0, 0, 0, 1, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,
                                 8,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0};
  bmp.insert(bmp.end(), left.begin(), left.end());
  bmp.insert(bmp.end(), right.begin(), right.end());
  bmp.insert(bmp.end(), 2, 0);  // the row's padding to 4 bytes
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  return path;
}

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
  const auto path = bmp_2x1(t.data.path() / "held.bmp", {0, 0, 0}, {255, 255, 0});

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

// A recognizer's readers as the real one keeps them, one per language and lane, each reading
// one picture at a time. The first picture it is given is held until the test lets it go; a
// reading that reaches a reader while another is still inside it is counted as one that would
// have waited there, and goes on, so that the test ends either way.
class HeldRecognizer : public platform::WordRecognizer {
 public:
  class Reader : public platform::WordReader {
   public:
    explicit Reader(HeldRecognizer& owner) : owner_(owner) {}
    const std::string& language() const override { return tag_; }
    std::optional<std::vector<SeenLine>> read(const PictureView&, const std::atomic<bool>*) override {
      std::unique_lock lock(mu_, std::try_to_lock);
      if (!lock.owns_lock()) ++owner_.waits;
      owner_.hold_the_first();
      SeenLine line{"Who goes there?", {}};
      for (auto [word, left] : {std::pair{"Who", 0}, {"goes", 40}, {"there?", 90}})
        line.words.push_back(SeenWord{word, 95, 95, left, 0, left + 30, 12});
      return std::vector<SeenLine>{line};
    }

   private:
    HeldRecognizer& owner_;
    std::mutex mu_;
    std::string tag_ = "en-US";
  };

  Result<std::vector<std::string>> recognizer_languages() override { return std::vector<std::string>{"en-US"}; }
  Result<void> serves(const std::optional<std::string>&) override { return {}; }
  Result<platform::WordReader*> reader(const std::optional<std::string>&, int lane) override {
    std::lock_guard lock(mu_);
    auto& r = readers_[lane];
    if (!r) r = std::make_unique<Reader>(*this);
    return r.get();
  }

  void wait_until_held() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return held_; });
  }
  void let_go() {
    {
      std::lock_guard lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
  }

  std::atomic<int> waits{0};

 private:
  void hold_the_first() {
    std::unique_lock lock(mu_);
    if (held_) return;
    held_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return released_; });
  }

  std::mutex mu_;
  std::condition_variable cv_;
  bool held_ = false, released_ = false;
  std::map<int, std::unique_ptr<Reader>> readers_;
};

// A large file keeps a recognizer busy for minutes. The hotkey's reading of the game, in the
// same language, is read meanwhile by recognizers the file does not use.
TEST_F(ReadingCommands, AReadingOfTheScreenNeverWaitsForARecognizerAFileHolds) {
  t.desktop.add_window(game(1, {0, 0, 960, 540}));
  t.target.set(RememberedTarget{1, kGamePid});
  auto owned = std::make_unique<HeldRecognizer>();
  HeldRecognizer& recognizer = *owned;
  auto engine = make_judging_engine(std::move(owned));
  t.app.platform.ocr = engine.get();
  // Of one colour, as the game's window is: neither picture has strokes for a prepared
  // reading, so each is read by its plain reader alone, the one the file's reading holds.
  const auto path = bmp_2x1(t.data.path() / "large.bmp", {230, 230, 230}, {230, 230, 230});

  auto file = std::make_shared<shell::RecordingResponder>();
  ASSERT_TRUE(t.shell.call("main", "ocr_image_file", Json{{"path", path.string()}, {"lang", "en"}}, file));
  recognizer.wait_until_held();
  auto screen = std::make_shared<shell::RecordingResponder>();
  ASSERT_TRUE(t.shell.call("overlay", "ocr_screen_region_frac",
                           Json{{"fx", 0.1}, {"fy", 0.1}, {"fw", 0.3}, {"fh", 0.3}, {"lang", "en"}}, screen));
  const bool answered = screen->wait();
  recognizer.let_go();
  // Both are over before the engine goes, whatever was judged.
  const bool file_answered = file->wait();
  ASSERT_TRUE(answered && file_answered);
  EXPECT_EQ(recognizer.waits.load(), 0) << "the reading of the screen waited for a recognizer the file held";
  ASSERT_TRUE(screen->resolved()) << screen->error();
  EXPECT_EQ(screen->value()["text"], "Who goes there?");
  EXPECT_TRUE(file->resolved()) << file->error();
}

}  // namespace
}  // namespace orlu
