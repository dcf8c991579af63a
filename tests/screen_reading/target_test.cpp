/*
 * Checks how a screen region leads to a target window and how long that window stays the target.
 * Table tests feed single functions: the rejection tests, the brightness probe, the region fit and
 * the process name. The ScreenTest cases build a fake desktop, where a window added later lies
 * above the earlier ones, so the order of the add_window calls decides which is met first. They
 * then send a region to remember_target and compare the reply, the target kept in t.target and the
 * log. The log grows throughout a test, so after repeated calls the newest line is taken with
 * back().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "screen_fixture.hpp"
#include "target/target.hpp"

namespace orlu {
namespace {

using platform::FakeWindow;
using platform::ScreenRect;
using test::kGamePid;
using test::kOwnPid;
using test::ScreenTest;

// A candidate that passes every rejection test, so a case's expected reason comes from the facts
// that case changes and nothing else.
TargetCandidate plain() {
  TargetCandidate c;
  c.exe = "game.x86_64";
  c.class_name = "GameWindow";
  c.window = 7;
  c.w = c.h = 100;
  return c;
}

// One change to the plain candidate and the reason it must give. The change is a plain function
// pointer, so its lambdas cannot capture anything.
struct RejectCase {
  const char* name;
  void (*change)(TargetCandidate&);
  const char* reason;  // nullptr: passes
};

// The order is ours, shell, click_through, no_activate, tool_window, owned, disabled. Each "beats"
// case gives a candidate two or more faults and expects the earlier one. Together the pairs link
// every neighbour in that chain, so swapping two tests makes a case fail.
TEST(RejectReason, TestsRunInTheirFixedOrder) {
  const RejectCase cases[] = {
      {"passes", [](TargetCandidate&) {}, nullptr},
      {"ours", [](TargetCandidate& c) { c.exe = "orlu"; }, "ours"},
      {"ours beats every other test",
       [](TargetCandidate& c) {
         // Besides our own name, this sets the faults for shell, click-through, tool window, owned
         // and disabled, and still only the first test may answer.
         c.exe = "orlu", c.class_name = "Progman", c.ex_style = 0x20 | 0x80, c.owner = 3, c.enabled = false;
       },
       "ours"},
      {"an unreadable name of ours matches nothing", [](TargetCandidate& c) { c.exe = ""; }, nullptr},
      {"Progman", [](TargetCandidate& c) { c.class_name = "Progman"; }, "shell"},
      {"WorkerW", [](TargetCandidate& c) { c.class_name = "WorkerW"; }, "shell"},
      {"class names are case-sensitive", [](TargetCandidate& c) { c.class_name = "progman"; }, nullptr},
      {"shell beats click-through", [](TargetCandidate& c) { c.class_name = "WorkerW", c.ex_style = 0x20; }, "shell"},
      {"click-through", [](TargetCandidate& c) { c.ex_style = 0x20; }, "click_through"},
      {"click-through beats no-activate", [](TargetCandidate& c) { c.ex_style = 0x20 | 0x8000000; }, "click_through"},
      {"no-activate", [](TargetCandidate& c) { c.ex_style = 0x8000000; }, "no_activate"},
      {"no-activate beats tool window", [](TargetCandidate& c) { c.ex_style = 0x8000000 | 0x80; }, "no_activate"},
      {"tool window", [](TargetCandidate& c) { c.ex_style = 0x80; }, "tool_window"},
      {"a tool window on the task bar is fine", [](TargetCandidate& c) { c.ex_style = 0x80 | 0x40000; }, nullptr},
      {"tool window beats owned", [](TargetCandidate& c) { c.ex_style = 0x80, c.owner = 9; }, "tool_window"},
      {"owned", [](TargetCandidate& c) { c.owner = 9; }, "owned"},
      {"owned beats disabled", [](TargetCandidate& c) { c.owner = 9, c.enabled = false; }, "owned"},
      {"disabled", [](TargetCandidate& c) { c.enabled = false; }, "disabled"},
      {"unrelated style bits", [](TargetCandidate& c) { c.ex_style = 0x8 | 0x40000; }, nullptr},
  };
  for (const auto& k : cases) {
    // A fresh candidate for each case keeps one case's faults from leaking into the next.
    TargetCandidate c = plain();
    k.change(c);
    auto why = reject_reason(c, "orlu");
    // The null reason needs its own branch, because building a std::string from a null pointer is
    // undefined behaviour.
    if (k.reason)
      EXPECT_EQ(why, std::optional<std::string>(k.reason)) << k.name;
    else
      EXPECT_EQ(why, std::nullopt) << k.name;
  }
  // With no name of our own, nobody is ours, not even a window without a name.
  TargetCandidate c = plain();
  c.exe = "";
  // Both names are empty and therefore equal, so a bare comparison would answer "ours". An empty
  // own name has to switch that test off.
  EXPECT_EQ(reject_reason(c, ""), std::nullopt);
}

// Builds four bytes per pixel, the lit pixels first. pixels(1, 1) gives 200, 200, 200, 255, 0, 0,
// 0, 255.
std::vector<uint8_t> pixels(size_t lit, size_t dark, uint8_t lit_value = 200, uint8_t dark_value = 0) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i < lit + dark; ++i) {
    uint8_t c = i < lit ? lit_value : dark_value;
    // Dark pixels get full alpha too, so a probe that counted alpha would take them for lit and
    // the dark cases would fail.
    v.insert(v.end(), {c, c, c, 255});
  }
  return v;
}

// A pixel is lit when a colour channel is above 8, and the patch passes when lit pixels make up
// half or more: 50 of 100 pass, 49 of 100 do not.
TEST(RenderProbe, AtLeastHalfOfThePixelsMustBeLit) {
  struct Case {
    size_t lit, dark;
    uint8_t lit_value, dark_value;
    bool passes;
  } cases[] = {
      {50, 50, 200, 0, true},  // exactly half
      {49, 51, 200, 0, false}, {100, 0, 200, 0, true}, {0, 100, 200, 0, false},
      {100, 0, 8, 0, false},  // 8 is still dark
      {100, 0, 9, 0, true},    {1, 0, 9, 0, true},     {0, 1, 9, 0, false},
  };
  for (const auto& k : cases) {
    auto v = pixels(k.lit, k.dark, k.lit_value, k.dark_value);
    // The second argument counts pixels, not bytes; the buffer holds four times as many bytes.
    EXPECT_EQ(mostly_lit(v.data(), k.lit + k.dark), k.passes) << k.lit << " lit of " << k.lit + k.dark;
  }
  // One channel above 8 is enough; alpha does not count.
  const uint8_t blue[] = {9, 0, 0, 0}, green[] = {0, 9, 0, 0}, red[] = {0, 0, 9, 0}, alpha[] = {8, 8, 8, 255};
  EXPECT_TRUE(mostly_lit(blue, 1));
  EXPECT_TRUE(mostly_lit(green, 1));
  EXPECT_TRUE(mostly_lit(red, 1));
  EXPECT_FALSE(mostly_lit(alpha, 1));
  // An empty patch is not lit.
  EXPECT_FALSE(mostly_lit(nullptr, 0));
}

// The start is moved into the window first, and the size of up to 200 is measured from there. Near
// the left edge, 150 - 100 = 50 is raised to 100 and the width stays 200, where a plain
// intersection would leave 150. Near the right edge, the start is 990 - 100 = 890 and only 1000 -
// 890 = 110 remain.
TEST(RenderProbe, PatchStartsAHundredPixelsBeforeThePointAndStaysInTheWindow) {
  struct Case {
    const char* name;
    int32_t wx, wy, ww, wh, px, py;
    ProbePatch patch;
  } cases[] = {
      {"middle", 0, 0, 1000, 800, 500, 400, {400, 300, 200, 200}},
      {"near the left and top edges", 100, 50, 1000, 800, 150, 120, {100, 50, 200, 200}},
      {"near the right and bottom edges", 0, 0, 1000, 800, 990, 790, {890, 690, 110, 110}},
      {"small window", 10, 10, 50, 40, 30, 30, {10, 10, 50, 40}},
      {"one pixel", 5, 5, 1, 1, 5, 5, {5, 5, 1, 1}},
  };
  for (const auto& k : cases) {
    TargetCandidate c = plain();
    // The window and the patch share screen coordinates, so a window at x = 100 gives a patch
    // starting at 100, not at 0.
    c.x = k.wx, c.y = k.wy, c.w = k.ww, c.h = k.wh;
    ProbePatch p = probe_patch(c, k.px, k.py);
    EXPECT_EQ(p.x, k.patch.x) << k.name;
    EXPECT_EQ(p.y, k.patch.y) << k.name;
    EXPECT_EQ(p.w, k.patch.w) << k.name;
    EXPECT_EQ(p.h, k.patch.h) << k.name;
  }
}

TEST_F(ScreenTest, ProbeCapturesThePatchFromTheCandidateAlone) {
  // Left half of the window lit, right half black: a patch centred on the border is
  // exactly half lit and passes; one a pixel further right does not.
  FakeWindow w = game(5, {0, 0, 400, 400});
  // Rows are 400 pixels of four bytes, so pixel (200, 1) starts at byte (400 + 200) * 4 = 2400.
  // Only the three colour bytes are cleared; alpha keeps its value.
  for (int32_t y = 0; y < 400; ++y)
    for (int32_t x = 200; x < 400; ++x)
      for (int k = 0; k < 3; ++k) w.pixels.data[(static_cast<size_t>(y) * 400 + x) * 4 + k] = 0;
  t.desktop.add_window(w);
  TargetCandidate c = plain();
  c.window = 5, c.x = 0, c.y = 0, c.w = 400, c.h = 400;
  // At x = 200 the patch spans columns 100 to 299, of which 100 to 199 are lit: 100 of 200. At x =
  // 201 it spans 101 to 300, and 99 lit columns are too few.
  EXPECT_TRUE(render_probe(t.desktop, c, 200, 200));
  EXPECT_FALSE(render_probe(t.desktop, c, 201, 200));
  t.desktop.update(5, [](FakeWindow& fw) { fw.render_error = "PrintWindow failed"; });
  // The patch around (100, 100) lies wholly in the lit half, so it would pass if the capture
  // worked; the false comes from the render error.
  EXPECT_FALSE(render_probe(t.desktop, c, 100, 100));
}

// The region as fractions of the screen: left, top, width and height. The window is searched for
// under its centre.
Json region(double fx, double fy, double fw, double fh) { return Json{{"fx", fx}, {"fy", fy}, {"fw", fw}, {"fh", fh}}; }

// The centre is 0.2 + 0.1 / 2 = 0.25 of each side, which is (480, 270) on 1920 x 1080 and lies
// inside all three windows.
TEST_F(ScreenTest, GameBelowTheOverlayIsChosenAndOursIsTheOnlyRejection) {
  FakeWindow desk = game(1, {0, 0, 1920, 1080});
  desk.class_name = "Progman";
  t.desktop.add_window(desk);
  t.desktop.add_window(game(2, {100, 100, 1100, 900}));
  FakeWindow overlay = game(3, {0, 0, 1920, 1080});
  // A window is recognised as ours through the name of its process, so the pid alone makes this
  // one the overlay.
  overlay.pid = kOwnPid;
  overlay.fill(0, 0, 0, 0);  // transparent everywhere
  t.desktop.add_window(overlay);

  auto r = t.call("remember_target", region(0.2, 0.2, 0.1, 0.1));
  ASSERT_TRUE(r->resolved()) << r->error();
  EXPECT_EQ(r->value().dump(), R"({"found":true,"state":"remembered"})");
  auto remembered = t.target.get();
  // This has to stop the test on failure, since the lines below dereference the target.
  ASSERT_TRUE(remembered);
  EXPECT_EQ(remembered->window, 2u);
  EXPECT_EQ(remembered->pid, kGamePid);
  // The stack counts all windows under the point, while rejected lists those turned down from the
  // top until one is chosen. The region covers 384 to 576 by 216 to 324, inside window 2, hence
  // fits_window=true.
  EXPECT_EQ(log_lines("[target]"),
            (std::vector<std::string>{"[target] chose stack=3 rejected=[ours]", "[target] region fits_window=true",
                                      "[target] remember result=ok"}));
  // The windows below the chosen one are counted but never probed.
  EXPECT_EQ(t.desktop.renders(), 1);
}

TEST_F(ScreenTest, OnlyTheDesktopUnderThePointGivesNoCandidate) {
  FakeWindow desk = game(1, {0, 0, 1920, 1080});
  desk.class_name = "WorkerW";
  t.desktop.add_window(desk);
  FakeWindow overlay = game(3, {0, 0, 1920, 1080});
  overlay.pid = kOwnPid;
  t.desktop.add_window(overlay);
  // An earlier target has to exist here, or the check that it is gone would hold even if the call
  // cleared nothing.
  t.target.set(RememberedTarget{42, 1});

  auto r = t.call("remember_target", region(0.4, 0.4, 0.2, 0.2));
  EXPECT_EQ(r->value().dump(), R"({"found":false,"state":"no_candidate"})");
  EXPECT_FALSE(t.target.get()) << "an earlier target is forgotten";
  EXPECT_EQ(log_lines("[target]"),
            (std::vector<std::string>{"[target] none stack=2 rejected=[ours,shell] why=no_candidate",
                                      "[target] remember result=none reason=no_candidate"}));
}

// The black window passes the rejection tests and fails only at the probe, which is logged as
// "empty". That turns the answer into cannot_render, where a stack rejected by its facts alone
// gives no_candidate.
TEST_F(ScreenTest, AGameThatDrawsNothingCapturableCannotRender) {
  t.desktop.add_window(game(1, {0, 0, 1920, 1080}).fill(0, 0, 0));
  FakeWindow tool = game(2, {0, 0, 1920, 1080});
  tool.ex_style = 0x80;
  t.desktop.add_window(tool);
  t.target.set(RememberedTarget{42, 1});

  auto r = t.call("remember_target", region(0.4, 0.4, 0.2, 0.2));
  EXPECT_EQ(r->value().dump(), R"({"found":false,"state":"cannot_render"})");
  EXPECT_FALSE(t.target.get());
  EXPECT_EQ(log_lines("[target]"),
            (std::vector<std::string>{"[target] none stack=2 rejected=[tool_window,empty] why=cannot_render",
                                      "[target] remember result=none reason=cannot_render"}));
}

// A region without area is answered before any window is looked at, so nothing is rendered and the
// target survives, unlike after a search that finds nothing.
TEST_F(ScreenTest, ARegionWithoutAreaKeepsTheRememberedWindow) {
  t.desktop.add_window(game(1, {0, 0, 1920, 1080}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN needs cases of its own: every ordered comparison with it is false, so a check such as
  // "width <= 0" would let it through.
  const RegionFrac regions[] = {{0.1, 0.1, 0, 0.2},   {0.1, 0.1, 0.2, 0},   {0.1, 0.1, -0.2, 0.2}, {0.1, 0.1, 0.2, -1},
                                {0.1, 0.1, nan, 0.2}, {nan, 0.1, 0.2, 0.2}, {0.1, 0.1, 0.2, nan}};
  for (const auto& rg : regions) {
    // Set anew for each region, so a target lost in one round cannot affect the next.
    t.target.set(RememberedTarget{42, 7});
    auto r = remember_target(t.app.platform.desktop, t.log, t.target, rg);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dump(), R"({"found":false,"state":"no_region"})");
    ASSERT_TRUE(t.target.get());
    EXPECT_EQ(t.target.get()->window, 42u);
  }
  auto lines = log_lines("[target]");
  EXPECT_EQ(lines.size(), std::size(regions));
  for (const auto& l : lines) EXPECT_EQ(l, "[target] remember result=none reason=no_region");
  EXPECT_EQ(t.desktop.renders(), 0);
}

// A rectangle includes its left and top edges but not its right and bottom ones. Windows skipped
// here do not appear in the log at all, neither in the stack count nor among the rejected.
TEST_F(ScreenTest, TheWalkKeepsOnlyShownWindowsThatContainThePoint) {
  // The point is (960, 540); every window but the bottom one is skipped before the tests.
  t.desktop.add_window(game(1, {0, 0, 1920, 1080}));
  FakeWindow edge = game(2, {500, 500, 960, 600});    // right edge on the point
  FakeWindow below = game(3, {500, 500, 1000, 540});  // bottom edge on the point
  FakeWindow hidden = game(4, {0, 0, 1920, 1080});
  hidden.visible = false;
  FakeWindow cloaked = game(5, {0, 0, 1920, 1080});
  cloaked.cloaked = true;
  FakeWindow no_rect = game(6, {0, 0, 1920, 1080});
  no_rect.rect_fails = true;
  // Left and right are both 960, so the rectangle has no width and contains no point, not even one
  // on its edge.
  FakeWindow flat = game(7, {960, 540, 960, 600});
  // These all lie above window 1, so one that was not skipped would be met first and show up in
  // the log.
  for (auto& w : {edge, below, hidden, cloaked, no_rect, flat}) t.desktop.add_window(w);

  auto r = t.call("remember_target", region(0.25, 0.25, 0.5, 0.5));
  EXPECT_EQ(r->value()["state"], "remembered");
  EXPECT_EQ(t.target.get()->window, 1u);
  EXPECT_EQ(log_lines("[target] chose"), std::vector<std::string>{"[target] chose stack=1 rejected=[]"});

  // A failed cloak query counts as not cloaked: that window is a candidate and wins.
  FakeWindow unsure = game(8, {0, 0, 1920, 1080});
  unsure.cloaked = std::nullopt;
  t.desktop.add_window(unsure);
  r = t.call("remember_target", region(0.25, 0.25, 0.5, 0.5));
  EXPECT_EQ(t.target.get()->window, 8u);
  EXPECT_EQ(log_lines("[target] chose").back(), "[target] chose stack=2 rejected=[]");
}

TEST_F(ScreenTest, UnreadableFactsOfACandidateAreAbsorbed) {
  // No class name, no process name: such a window is still a good game.
  FakeWindow w = game(1, {0, 0, 1920, 1080});
  w.class_name = std::nullopt;
  w.pid = 999;  // no such process
  t.desktop.add_window(w);
  auto r = t.call("remember_target", region(0.4, 0.4, 0.2, 0.2));
  EXPECT_EQ(r->value()["state"], "remembered");
  EXPECT_EQ(t.target.get()->pid, 999u);
  // If our own name is unreadable, our windows are not recognised as ours either.
  t.desktop.set_process(kOwnPid, std::nullopt);
  FakeWindow overlay = game(2, {0, 0, 1920, 1080});
  overlay.pid = kOwnPid;
  t.desktop.add_window(overlay);
  // The own name has to be looked up again for this call. A name kept from the first call would
  // still reject window 2 as ours.
  t.call("remember_target", region(0.4, 0.4, 0.2, 0.2));
  EXPECT_EQ(t.target.get()->window, 2u);
}

TEST_F(ScreenTest, TheCentreOfARegionBeyondTheScreenIsClampedToTheEdge) {
  // fx + fw / 2 = 1.05 is clamped to 1: x = 1920, inside only a window reaching past it.
  t.desktop.add_window(game(1, {1800, 0, 2000, 1080}));
  // This window lies on top and would win at x = 1919, but its right edge of 1920 is outside it.
  // The clamped point is thus the screen's full width, not its last column.
  t.desktop.add_window(game(2, {1800, 0, 1920, 1080}));
  auto r = t.call("remember_target", region(0.95, 0.4, 0.2, 0.2));
  EXPECT_EQ(r->value()["state"], "remembered");
  EXPECT_EQ(t.target.get()->window, 1u);
  EXPECT_EQ(log_lines("[target] chose"), std::vector<std::string>{"[target] chose stack=1 rejected=[]"});
}

// The region, cut to the screen, is compared with its part inside the window. All of it inside
// gives "true", some gives "false", and no overlap gives "none". Sticking out on the right means
// 500 to 1000 is asked for and only 500 to 900 lies inside; touching at x = 900 leaves no width.
TEST(RegionFit, ComparesTheCutRegionWithTheRequestedSize) {
  TargetCandidate win = plain();
  win.x = 100, win.y = 100, win.w = 800, win.h = 600;  // 100..900 x 100..700 on 1000 x 1000
  struct Case {
    const char* name;
    RegionFrac r;
    int32_t W, H;
    TargetCandidate c;
    const char* fits;
  } cases[] = {
      {"inside", {0.2, 0.2, 0.3, 0.3}, 1000, 1000, win, "true"},
      {"exactly the window", {0.1, 0.1, 0.8, 0.6}, 1000, 1000, win, "true"},
      {"sticks out on the right", {0.5, 0.2, 0.5, 0.3}, 1000, 1000, win, "false"},
      {"sticks out at the bottom", {0.2, 0.5, 0.3, 0.3}, 1000, 1000, win, "false"},
      {"outside", {0.0, 0.0, 0.05, 0.05}, 1000, 1000, win, "none"},
      {"touching edge only", {0.9, 0.2, 0.1, 0.1}, 1000, 1000, win, "none"},
      {"no screen", {0.2, 0.2, 0.3, 0.3}, 0, 1000, win, "none"},
      {"empty window",
       {0.2, 0.2, 0.3, 0.3},
       1000,
       1000,
       [] {
         // Without width the window cannot overlap any region, so the answer is "none" rather than
         // "false".
         auto c = plain();
         c.w = 0;
         return c;
       }(),
       "none"},
      // Wider than the screen: compared with the whole screen, which the window covers.
      {"huge region, window covering the screen",
       {0, 0, 5, 5},
       1000,
       1000,
       [] {
         auto c = plain();
         // The region would span 0 to 5000 each way, is cut to 1000 x 1000, and then matches this
         // window exactly.
         c.x = 0, c.y = 0, c.w = 1000, c.h = 1000;
         return c;
       }(),
       "true"},
  };
  for (const auto& k : cases) EXPECT_EQ(region_fits_window(k.r, k.W, k.H, k.c), k.fits) << k.name;
}

// The name is what follows the last slash or backslash, and an unreadable path gives an empty
// name. Lower-casing works on code points, so the bytes C3 84 become C3 A4. A byte that is not
// valid UTF-8 becomes the replacement character, EF BF BD, instead of failing the lookup.
TEST_F(ScreenTest, ProcessNameIsTheLowerCaseFileName) {
  struct Case {
    uint32_t pid;
    std::optional<std::string> path;
    const char* name;
  } cases[] = {
      {0, "/usr/bin/x", ""},  // pid 0 is never asked
      {11, std::nullopt, ""},
      {12, "/usr/games/SuperGame.X86_64", "supergame.x86_64"},
      {13, "C:\\Games\\Foo\\FOO.EXE", "foo.exe"},
      {14, "Game", "game"},
      {15, "/opt/\xC3\x84PFEL", "\xC3\xA4pfel"},  // full Unicode lower-casing
      {16, "/opt/bad\xFF", "bad\xEF\xBF\xBD"},
  };
  for (const auto& k : cases) {
    if (k.pid) t.desktop.set_process(k.pid, k.path);
    EXPECT_EQ(process_exe_name(t.desktop, k.pid), k.name) << k.pid;
  }
}

// The window must be shown, have a readable rectangle around the point and still belong to the
// remembered process. The id alone is not enough: the same id under pid 201 is refused. An unknown
// cloak state counts as not cloaked, as in the search.
TEST_F(ScreenTest, RememberedWindowStaysValidWhileItShowsUnderThePoint) {
  struct Case {
    const char* name;
    void (*change)(FakeWindow&);
    int32_t x, y;
    bool valid;
  } cases[] = {
      {"unchanged", [](FakeWindow&) {}, 500, 500, true},
      {"hidden", [](FakeWindow& w) { w.visible = false; }, 500, 500, false},
      {"cloaked", [](FakeWindow& w) { w.cloaked = true; }, 500, 500, false},
      {"cloak unknown", [](FakeWindow& w) { w.cloaked = std::nullopt; }, 500, 500, true},
      {"other process", [](FakeWindow& w) { w.pid = 201; }, 500, 500, false},
      {"rect unreadable", [](FakeWindow& w) { w.rect_fails = true; }, 500, 500, false},
      {"moved away",
       [](FakeWindow& w) {
         w.rect = {1000, 0, 1500, 400};
       },
       500, 500, false},
      {"point on the right edge", [](FakeWindow&) {}, 1000, 500, false},
      {"point on the left edge", [](FakeWindow&) {}, 0, 500, true},
  };
  for (const auto& k : cases) {
    FakeWindow w = game(1, {0, 0, 1000, 800});
    k.change(w);
    // Each round adds its window under the same id 1, and the expected results rely on the newest
    // one being the one that is read.
    t.desktop.add_window(w);
    EXPECT_EQ(target_still_valid(t.desktop, {1, kGamePid}, k.x, k.y), k.valid) << k.name;
  }
  t.desktop.remove_window(1);
  // The unchanged window was valid at this very point, so only its removal can make the answer
  // false.
  EXPECT_FALSE(target_still_valid(t.desktop, {1, kGamePid}, 500, 500)) << "destroyed";
}

// The third entry changes found but not the word, so it writes nothing. Only the previous word is
// compared, so no_target is written again once off_screen has come between.
TEST_F(ScreenTest, StateLineIsWrittenOnlyWhenTheStateWordChanges) {
  const TargetStatus sequence[] = {{false, "no_target"}, {false, "no_target"}, {true, "no_target"},
                                   {true, "remembered"}, {true, "remembered"}, {false, "off_screen"},
                                   {false, "no_target"}};
  for (const auto& s : sequence) {
    // The status comes back as it was given, also on calls that write no line.
    TargetStatus back = log_target_state(t.target, t.log, s);
    EXPECT_EQ(back.found, s.found);
    EXPECT_EQ(back.state, s.state);
  }
  EXPECT_EQ(
      log_lines("[target] state="),
      (std::vector<std::string>{"[target] state=no_target found=false", "[target] state=remembered found=true",
                                "[target] state=off_screen found=false", "[target] state=no_target found=false"}));
}

TEST_F(ScreenTest, DpiLineNamesTheAwareness) {
  // The values -1 and 3 lie just outside the known range on either side, and both must give a word
  // instead of failing.
  const std::pair<int, const char*> cases[] = {
      {0, "unaware"}, {1, "system"}, {2, "permonitor"}, {-1, "unknown"}, {3, "unknown"}};
  for (auto [value, word] : cases) {
    t.desktop.set_dpi_awareness(value);
    log_dpi_awareness(t.app.platform.desktop, t.log);
    EXPECT_EQ(log_lines("[dpi]").back(), std::string("[dpi] awareness=") + word);
  }
}

}  // namespace
}  // namespace orlu
