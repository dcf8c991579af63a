/*
 * Checks which points the interactive rectangles hold, and how the watcher turns cursor positions
 * into click-through changes. The watcher tests drive it by hand, one cycle at a time, with a
 * simulated cursor and a headless overlay. They compare each cycle's return value and, where it
 * matters, the events sent and the calls made on the window.
 */
#include <gtest/gtest.h>

#include "support/test_app.hpp"

namespace orlu {
namespace {

TEST(Regions, EdgesAreInsideAndDegenerateRectanglesBehave) {
  struct Case {
    RegionInput r;
    double px, py;
    bool inside;
  };
  const Case cases[] = {
      {{10, 10, 100, 50}, 110, 60, true},                                     // right/bottom edge
      {{10, 10, 100, 50}, 10, 10, true},                                      // top-left corner
      {{10, 10, 100, 50}, 111, 60, false},                                    // one pixel further
      {{10, 10, 100, 50}, 110, 61, false}, {{10, 10, -5, 50}, 8, 20, false},  // negative width holds nothing
      {{10, 10, -5, 50}, 10, 20, false},   {{10, 10, 0, 0}, 10, 10, true},    // zero size holds its corner
      {{10, 10, 0, 0}, 11, 10, false},
  };
  for (const auto& c : cases) {
    Regions regions;
    regions.replace({c.r});
    EXPECT_EQ(!regions.passes_through(c.px, c.py), c.inside) << c.px << "," << c.py;
  }
  // With no rectangles at all, every click passes through.
  Regions empty;
  EXPECT_TRUE(empty.passes_through(0, 0));
}

class WatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.start());
    overlay = t.shell.headless_window("overlay");
    // Away from the origin, so that mixing up screen and window coordinates would show. The events
    // and calls recorded so far are cleared afterwards, leaving only the watcher's own.
    ASSERT_TRUE(overlay->set_position({100, 50}));
    t.shell.clear_events();
    overlay->clear_ops();
  }
  // The payloads in the order they were sent; each such event must be addressed to "*".
  std::vector<Json> changes() {
    std::vector<Json> out;
    for (auto& e : t.shell.events())
      if (e.event == "click-through-changed") {
        EXPECT_EQ(e.target, "*");
        out.push_back(e.payload);
      }
    return out;
  }
  test::TestApp t;
  shell::HeadlessWindow* overlay = nullptr;
};

TEST_F(WatcherTest, AppliesTheFirstValueThenOnlyChanges) {
  ClickThroughWatcher w(t.app, t.regions);
  t.regions.replace({{0, 0, 50, 50}, {40, 40, 50, 50}});
  t.system.set_cursor(platform::CursorPos{500, 500});
  EXPECT_EQ(w.cycle(), std::optional<bool>(true));  // first cycle always applies
  EXPECT_EQ(w.cycle(), std::nullopt);
  t.system.set_cursor(platform::CursorPos{110, 60});  // (10,10) relative: inside the first
  EXPECT_EQ(w.cycle(), std::optional<bool>(false));
  // Relative to the overlay at (100, 50) this lies outside the first rectangle, which ends at 50,
  // but inside the second, which spans 40 to 90. The state stays false, so nothing is reported.
  t.system.set_cursor(platform::CursorPos{180, 130});  // (80,80): straight into the overlapping one
  EXPECT_EQ(w.cycle(), std::nullopt);
  t.system.set_cursor(platform::CursorPos{300, 300});
  EXPECT_EQ(w.cycle(), std::optional<bool>(true));
  EXPECT_EQ(changes(), (std::vector<Json>{true, false, true}));
  EXPECT_EQ(overlay->ops(),
            (std::vector<std::string>{"ignore_cursor true", "ignore_cursor false", "ignore_cursor true"}));
}

TEST_F(WatcherTest, SkippedCyclesKeepTheLastValue) {
  ClickThroughWatcher w(t.app, t.regions);
  t.system.set_cursor(std::nullopt);
  EXPECT_EQ(w.cycle(), std::nullopt);
  t.system.set_cursor(platform::CursorPos{0, 0});
  overlay->fail("outer_position");
  EXPECT_EQ(w.cycle(), std::nullopt);
  EXPECT_TRUE(changes().empty());
  overlay->fail("outer_position", false);
  // The skipped cycles stored no value, so this one still counts as the first and applies.
  EXPECT_EQ(w.cycle(), std::optional<bool>(true));
}

// The window call and the event both fail, yet the value is remembered: the next cycle sees no
// change and does not try again.
TEST_F(WatcherTest, FailedRequestsStillCountAsApplied) {
  ClickThroughWatcher w(t.app, t.regions);
  overlay->fail("ignore_cursor");
  t.shell.fail("emit");
  EXPECT_EQ(w.cycle(), std::optional<bool>(true));
  t.shell.fail("emit", false);
  EXPECT_EQ(w.cycle(), std::nullopt);
}

TEST_F(WatcherTest, NoEventBeforeTheOverlayExists) {
  t.shell.remove_window("overlay");
  ClickThroughWatcher w(t.app, t.regions);
  EXPECT_EQ(w.cycle(), std::nullopt);
  EXPECT_TRUE(changes().empty());
}

}  // namespace
}  // namespace orlu
