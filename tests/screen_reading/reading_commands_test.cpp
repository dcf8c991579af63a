#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "screen_fixture.hpp"

namespace orlu {
namespace {

using platform::EngineResult;
using test::kGamePid;
using test::ScreenTest;

using ReadingCommands = ScreenTest;

// The on-device readings leave the calling thread at once (it serves the windows), run one at a
// time, and answer in the order they were asked, a failing one included.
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
  for (auto& r : answers) EXPECT_EQ(r->answers(), 0);
  EXPECT_EQ(file->answers(), 0) << "a reading asked later does not overtake the earlier ones";

  {
    std::lock_guard lock(mu);
    released = true;
  }
  cv.notify_all();
  for (auto& r : answers) ASSERT_TRUE(r->wait());
  ASSERT_TRUE(file->wait());
  EXPECT_FALSE(on_caller.load());
  EXPECT_EQ(most_at_once, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"ja", "en", "ko"}));
  const char* texts[] = {"text ja", "text en", "text ko"};
  for (size_t i = 0; i < answers.size(); ++i) {
    ASSERT_TRUE(answers[i]->resolved()) << answers[i]->error();
    EXPECT_EQ(answers[i]->value()["text"], texts[i]);
  }
  EXPECT_EQ(file->error(), "empty image path");
}

}  // namespace
}  // namespace orlu
