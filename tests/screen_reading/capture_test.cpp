/*
 * Follows a screen region from fractions to pixels, then to a cut-out of one window, and finally
 * to a capture of the remembered target window. The fake windows are painted so that each pixel
 * tells its own position, which shows exactly where a capture was cut. The target tests drive the
 * last step through a fake desktop, changing the window between calls, and check the error text
 * and, in one of them, the state lines in the log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "capture/capture.hpp"
#include "screen_fixture.hpp"

namespace orlu {
namespace {

using platform::FakeWindow;
using test::kGamePid;
using test::ScreenTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// 0.25 of 2 is 0.5 and gives 1, where rounding half to even would give 0. NaN counts as 0.
// Clamping comes before multiplying, so 1e308 ends at the extent instead of overflowing. The rows
// with the largest int32_t need double precision: half of it is 1073741823.5, which rounds up to
// 1073741824.
TEST(FractionToPixel, ClampsMultipliesRoundsHalfAwayFromZero) {
  struct Case {
    double f;
    int32_t extent, px;
  } cases[] = {
      {0.5, 1920, 960},
      {0.0, 1920, 0},
      {1.0, 1920, 1920},
      {-0.1, 1920, 0},
      {1.5, 1920, 1920},
      {kNaN, 1920, 0},
      {kInf, 1920, 1920},
      {-kInf, 1920, 0},
      {0.25, 2, 1},
      {0.75, 2, 2},
      {0.2, 5, 1},
      {0.3, 5, 2},
      {0.0999, 10, 1},
      {0.5, 0, 0},
      {1e308, 1080, 1080},
      {0.5, std::numeric_limits<int32_t>::max(), 1073741824},
      {1.0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
  };
  for (const auto& k : cases) EXPECT_EQ(fraction_to_pixel(k.f, k.extent), k.px) << k.f << " of " << k.extent;
}

TEST(FractionToPixel, EachEdgeOfARegionIsCutAtTheScreen) {
  // The far edges are summed from the raw fractions and clamped afterwards: the bottom is -0.5 +
  // 0.75 = 0.25, or 200 of 800. Clamping the top to 0 first would give 600. The right edge, 0.9 +
  // 0.5 = 1.4, is cut to 1000.
  PixelRect r = region_pixels({0.9, -0.5, 0.5, 0.75}, 1000, 800);
  EXPECT_EQ(r.left, 900);
  EXPECT_EQ(r.right, 1000);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 200);
  // The centre also comes from the raw fractions, not from the rectangle already cut, whose middle
  // would be (950, 100).
  PixelPoint c = region_centre({0.9, -0.5, 0.5, 0.75}, 1000, 800);
  EXPECT_EQ(c.x, 1000);  // 1.15 clamped to 1
  EXPECT_EQ(c.y, 0);     // -0.125 clamped to 0
}

// A window whose pixel (x, y) reads blue = x, green = y, red = 7 and alpha 0.
FakeWindow gradient(platform::WindowId id, platform::ScreenRect r) {
  FakeWindow w;
  w.id = id;
  w.rect = r;
  w.pid = kGamePid;
  w.fill(0, 0, 0, 0);
  for (int32_t y = 0; y < w.pixels.height; ++y)
    for (int32_t x = 0; x < w.pixels.width; ++x) {
      uint8_t* p = &w.pixels.data[(static_cast<size_t>(y) * w.pixels.width + x) * 4];
      // Values wrap at 256, so a pixel names its position uniquely only in windows up to 256 x
      // 256. Alpha starts at 0 so that a 255 in a captured image must come from the capture code.
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 7, p[3] = 0;
    }
  return w;
}

// The window ends at (140, 80), so a request for 100 x 100 from (120, 60) shrinks to 20 x 20. Its
// first pixel is the window's pixel (20, 10), hence the offsets in the loop. The second request
// ends at (110, 55) and keeps the window's top left 10 x 5 pixels.
TEST_F(ScreenTest, CaptureIsCutToTheWindowAndEveryAlphaIs255) {
  t.desktop.add_window(gradient(1, {100, 50, 140, 80}));  // 40 x 30
  auto img = capture_window_region(t.desktop, 1, 120, 60, 100, 100);
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->x, 120);
  EXPECT_EQ(img->y, 60);
  EXPECT_EQ(img->w, 20);
  EXPECT_EQ(img->h, 20);
  EXPECT_EQ(img->width, 20);
  EXPECT_EQ(img->height, 20);
  ASSERT_EQ(img->data.size(), 20u * 20 * 4);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const uint8_t* p = &img->data[(static_cast<size_t>(y) * 20 + x) * 4];
      ASSERT_EQ(p[0], x + 20);
      ASSERT_EQ(p[1], y + 10);
      ASSERT_EQ(p[2], 7);
      ASSERT_EQ(p[3], 255);
    }
  // A request starting left of and above the window is cut at its corner.
  img = capture_window_region(t.desktop, 1, 0, 0, 110, 55);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->x, 100);
  EXPECT_EQ(img->y, 50);
  EXPECT_EQ(img->w, 10);
  EXPECT_EQ(img->h, 5);
  EXPECT_EQ(img->data[0], 0);
}

// Right and bottom edges are exclusive, so a request that merely touches the window does not
// overlap it: one starts at x = 140, another runs from 0 to 100. Window 3 has equal left and right
// edges, which gives 0 wide and 95 high. A render error is passed on word for word at this level.
TEST_F(ScreenTest, CaptureErrorsSayWhatWentWrong) {
  t.desktop.add_window(gradient(1, {100, 50, 140, 80}));
  FakeWindow no_rect = gradient(2, {0, 0, 10, 10});
  no_rect.rect_fails = true;
  t.desktop.add_window(no_rect);
  FakeWindow flat = gradient(3, {0, 0, 10, 10});
  flat.rect = {5, 5, 5, 100};
  t.desktop.add_window(flat);
  FakeWindow broken = gradient(4, {0, 0, 10, 10});
  broken.render_error = "PrintWindow failed";
  t.desktop.add_window(broken);
  struct Case {
    platform::WindowId window;
    int32_t x, y, w, h;
    const char* error;
  } cases[] = {
      {1, 100, 50, 0, 5, "invalid capture size 0x5"},
      {1, 100, 50, 5, -3, "invalid capture size 5x-3"},
      {2, 0, 0, 5, 5, "GetWindowRect failed"},
      {9, 0, 0, 5, 5, "GetWindowRect failed"},  // gone
      {3, 0, 0, 5, 5, "target window is empty (0x95)"},
      {1, 140, 50, 10, 10, "region does not overlap the target window"},
      {1, 0, 50, 100, 10, "region does not overlap the target window"},
      {1, 100, 80, 10, 10, "region does not overlap the target window"},
      {1, 100, 0, 10, 50, "region does not overlap the target window"},
      {4, 0, 0, 5, 5, "PrintWindow failed"},
  };
  for (const auto& k : cases) {
    auto img = capture_window_region(t.desktop, k.window, k.x, k.y, k.w, k.h);
    ASSERT_FALSE(img) << k.error;
    EXPECT_EQ(img.error(), k.error);
  }
}

TEST_F(ScreenTest, CaptureOfTheTargetMapsEveryFailureToThreeTexts) {
  t.desktop.add_window(gradient(1, {0, 0, 1000, 800}));
  const RegionFrac region{0.1, 0.1, 0.2, 0.2};  // centre (384, 216)

  // 0.1 of 1920 is 192 and 0.1001 of it is 192.192, which rounds to 192 as well, so the width is
  // 0. This is found before the target is looked at: no target is set yet, but the answer is not
  // "target_lost".
  auto img = capture_target_region(t.app.platform.desktop, t.target, t.log,
                                   {0.1, 0.1, 0.0001, 0.2});  // left and right on the same pixel
  ASSERT_FALSE(img);
  EXPECT_EQ(img.error(), "selected region is too small");
  EXPECT_TRUE(log_lines("[target] state=").empty()) << "a region without pixels writes no state line";

  img = capture_target_region(t.app.platform.desktop, t.target, t.log, region);
  ASSERT_FALSE(img);
  EXPECT_EQ(img.error(), "target_lost");

  t.target.set(RememberedTarget{1, kGamePid});
  img = capture_target_region(t.app.platform.desktop, t.target, t.log, region);
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->x, 192);
  EXPECT_EQ(img->y, 108);
  EXPECT_EQ(img->w, 384);
  EXPECT_EQ(img->h, 216);
  // A second success in the same state adds no log line. The list checked at the end therefore has
  // four entries for the five calls that got as far as the target.
  EXPECT_TRUE(capture_target_region(t.app.platform.desktop, t.target, t.log, region));

  t.desktop.update(1, [](FakeWindow& w) { w.render_error = "PrintWindow failed"; });
  img = capture_target_region(t.app.platform.desktop, t.target, t.log, region);
  ASSERT_FALSE(img);
  EXPECT_EQ(img.error(), "cannot_render");

  t.desktop.update(1, [](FakeWindow& w) {
    w.render_error.reset();
    // The region spans x from 192 to 576 and still overlaps the window, which now starts at 500.
    // The capture is refused all the same, because the region's centre at x = 384 decides.
    w.rect = {500, 0, 1500, 800};  // the centre is no longer inside
  });
  img = capture_target_region(t.app.platform.desktop, t.target, t.log, region);
  ASSERT_FALSE(img);
  EXPECT_EQ(img.error(), "target_lost");
  EXPECT_TRUE(t.target.get()) << "a lost window stays remembered";

  EXPECT_EQ(
      log_lines("[target] state="),
      (std::vector<std::string>{"[target] state=no_target found=false", "[target] state=remembered found=true",
                                "[target] state=cannot_render found=false", "[target] state=off_screen found=false"}));
  for (const auto& line : log_lines()) EXPECT_EQ(line.find("PrintWindow"), std::string::npos) << line;
}

// Every case ends in the same text, whether the window is hidden, gone or no longer the same one.
// The target is remembered by window id and process id together, so a matching id with another pid
// does not count. Window and target are set up again for each case because the one before has
// spoilt them.
TEST_F(ScreenTest, TargetThatIsHiddenGoneOrForeignIsLost) {
  struct Case {
    const char* name;
    void (*change)(platform::FakeDesktop&);
  } cases[] = {
      {"minimised", [](platform::FakeDesktop& d) { d.update(1, [](FakeWindow& w) { w.visible = false; }); }},
      {"cloaked", [](platform::FakeDesktop& d) { d.update(1, [](FakeWindow& w) { w.cloaked = true; }); }},
      {"closed", [](platform::FakeDesktop& d) { d.remove_window(1); }},
      {"id reused by another process", [](platform::FakeDesktop& d) { d.update(1, [](FakeWindow& w) { w.pid = 5; }); }},
  };
  for (const auto& k : cases) {
    t.desktop.add_window(gradient(1, {0, 0, 1000, 800}));
    t.target.set(RememberedTarget{1, kGamePid});
    k.change(t.desktop);
    auto img = capture_target_region(t.app.platform.desktop, t.target, t.log, {0.1, 0.1, 0.2, 0.2});
    ASSERT_FALSE(img) << k.name;
    EXPECT_EQ(img.error(), "target_lost") << k.name;
  }
}

TEST_F(ScreenTest, WindowThatVanishesBetweenCheckAndRenderCannotRender) {
  t.desktop.add_window(gradient(1, {0, 0, 1000, 800}));
  t.target.set(RememberedTarget{1, kGamePid});
  // The hook fires when rendering starts, after the target has passed its checks. The failure is
  // thus reported as a render error and not as a lost target.
  t.desktop.on_render([this](platform::WindowId id) { t.desktop.remove_window(id); });
  auto img = capture_target_region(t.app.platform.desktop, t.target, t.log, {0.1, 0.1, 0.2, 0.2});
  ASSERT_FALSE(img);
  EXPECT_EQ(img.error(), "cannot_render");
}

// A NaN edge becomes pixel 0, so a NaN width puts the right edge left of the left one at 192, and
// the region has no pixels. Infinite or huge sizes are cut at the screen: from 0.5 to infinity
// gives 960 x 540. With a negative start the size still counts from there: -0.25 + 1 = 0.75, which
// is 1440 of 1920 and 810 of 1080.
TEST_F(ScreenTest, OddRegionFractionsGiveClearAnswers) {
  // Larger than the screen, so that a centre clamped to its far edge still lies inside.
  t.desktop.add_window(gradient(1, {-10, -10, 1930, 1090}));
  t.target.set(RememberedTarget{1, kGamePid});
  struct Case {
    RegionFrac r;
    const char* error;  // nullptr: captured
    int32_t w, h;
  } cases[] = {
      {{kNaN, 0.1, 0.2, 0.2}, "selected region is too small", 0, 0},
      {{0.1, 0.1, kNaN, 0.2}, "selected region is too small", 0, 0},
      {{0.1, 0.1, 0.2, -kInf}, "selected region is too small", 0, 0},
      {{-0.5, -0.5, -0.2, 0.2}, "selected region is too small", 0, 0},
      {{2, 2, 1, 1}, "selected region is too small", 0, 0},                    // entirely beyond the screen
      {{-1e308, -1e308, 1e308, 1e308}, "selected region is too small", 0, 0},  // right edge still at 0
      {{-kInf, 0, kInf, 1}, "selected region is too small", 0, 0},             // -inf + inf is NaN
      {{0, 0, 1e308, 1e308}, nullptr, 1920, 1080},
      {{0.5, 0.5, kInf, kInf}, nullptr, 960, 540},
      {{-0.25, -0.25, 1, 1}, nullptr, 1440, 810},
  };
  for (const auto& k : cases) {
    auto img = capture_target_region(t.app.platform.desktop, t.target, t.log, k.r);
    if (k.error) {
      ASSERT_FALSE(img) << k.r.fx << " " << k.r.fy << " " << k.r.fw << " " << k.r.fh;
      EXPECT_EQ(img.error(), k.error);
    } else {
      ASSERT_TRUE(img) << img.error();
      EXPECT_EQ(img->w, k.w);
      EXPECT_EQ(img->h, k.h);
    }
  }
}

}  // namespace
}  // namespace orlu
