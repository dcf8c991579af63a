// Screen reading on the real X server: a game window of another program with known text,
// the program's own full-screen window over it, Tesseract reading what lies under it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "capture/capture.hpp"
#include "ocr/ocr.hpp"
#include "ocr/reading.hpp"
#include "platform/tesseract/tesseract_engine.hpp"
#include "platform/x11/x11_desktop.hpp"
#include "realtime/realtime.hpp"
#include "support/test_app.hpp"
#include "target/target.hpp"
#include "text_window.hpp"

namespace orlu {
namespace {

using namespace std::chrono_literals;

constexpr const char* kEnglish = "Hello from the game";
constexpr const char* kJapanese = "日本語の文章を読みます";

// Puts a running app in front of a real game window with a red overlay on top. The app holds plain
// pointers to `desktop_` and `ocr_`, and `t` is declared first, so it is destroyed after both.
// That is why TearDown ends the realtime loops before the members go.
class X11ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    desktop_ = platform::make_x11_desktop();
    ocr_ = orlu::make_judging_engine(orlu::platform::make_tesseract_recognizer());
    t.app.platform.desktop = desktop_.get();
    t.app.platform.ocr = ocr_.get();
    ASSERT_TRUE(t.start());
    game_ = test::TextWindow::start(t.data.path(), std::string(kEnglish) + "\n" + kJapanese);
    ASSERT_TRUE(game_) << "the text window did not appear";
    // Mapped after the game, so that it starts out above it.
    overlay_ = std::make_unique<test::StandInOverlay>();
    ASSERT_TRUE(overlay_->mapped());
    t.shell.clear_events();
  }

  void TearDown() override {
    // After a skip for want of a display the app was never started, so there is no loop to stop.
    if (HasFatalFailure() || IsSkipped()) return;
    (void)stop_realtime(t.realtime);
    t.realtime.wait_loops_ended(10s);
  }

  // The region of text line `i` of the game window, as fractions of the screen.
  Json line_region(int i, int lines = 1) {
    auto origin = test::client_origin(game_->window());
    EXPECT_TRUE(origin);
    double W = desktop_->screen_width(), H = desktop_->screen_height();
    double x = origin->first + test::kLineLeft, y = origin->second + test::kLineTop + i * test::kLineHeight;
    // Two lines take 66 + 80 = 146 pixels: one full line step and the box of the last line.
    double h = test::kLineBoxH + (lines - 1) * test::kLineHeight;
    return Json{{"fx", x / W}, {"fy", y / H}, {"fw", test::kLineBoxW / W}, {"fh", h / H}};
  }

  std::vector<std::string> target_lines() const {
    std::vector<std::string> out;
    std::istringstream in(t.log_text());
    // Cutting 20 characters drops what the log puts before the tag, so the tests can compare from
    // "[target]" on.
    for (std::string line; std::getline(in, line);)
      if (line.find("[target]") != std::string::npos) out.push_back(line.substr(20));
    return out;
  }

  test::TestApp t;
  std::unique_ptr<platform::Desktop> desktop_;
  std::unique_ptr<platform::OcrEngine> ocr_;
  std::unique_ptr<test::TextWindow> game_;
  std::unique_ptr<test::StandInOverlay> overlay_;
};

TEST_F(X11ScreenTest, TheGameWindowUnderOurOwnIsRemembered) {
  auto r = t.call("remember_target", line_region(0));
  ASSERT_TRUE(r->resolved()) << r->error();
  // Comparing the whole dump also fails on an unexpected extra field.
  EXPECT_EQ(r->value().dump(), R"({"found":true,"state":"remembered"})");
  auto remembered = t.target.get();
  ASSERT_TRUE(remembered);
  // The overlay covers this point and lies on top, so the game's handle here means the overlay was
  // passed over.
  EXPECT_EQ(remembered->window, game_->window());
  EXPECT_EQ(remembered->pid, static_cast<uint32_t>(game_->pid()));
  auto lines = target_lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("[target] chose stack=", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" rejected=[ours]"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "[target] region fits_window=true");
}

TEST_F(X11ScreenTest, CaptureShowsTheGameAndNotTheOverlayOverIt) {
  ASSERT_EQ(t.call("remember_target", line_region(0))->value()["found"], true);
  // Two lines high, so that the text of both counts towards the dark pixels.
  Json j = line_region(0, 2);
  auto img =
      capture_target_region(t.app.platform.desktop, t.target, t.log, RegionFrac{j["fx"], j["fy"], j["fw"], j["fh"]});
  ASSERT_TRUE(img) << img.error();
  // Pixels are four bytes in the order blue, green, red, alpha. The overlay's colour 0xff0000
  // arrives as 0, 0, 255 and counts as red; the grey fringe of the letters falls in none of the
  // three groups.
  size_t red = 0, white = 0, dark = 0, n = img->data.size() / 4;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = &img->data[i * 4];
    ASSERT_EQ(p[3], 255);
    if (p[2] > 200 && p[1] < 60 && p[0] < 60) ++red;
    if (p[0] > 240 && p[1] > 240 && p[2] > 240) ++white;
    if (p[0] < 60 && p[1] < 60 && p[2] < 60) ++dark;
  }
  EXPECT_EQ(red, 0u) << "overlay pixels in the capture";
  // For a region of 880x146 pixels n is 128480, so more than 64240 must be white and more than
  // 1284 dark.
  EXPECT_GT(white, n / 2) << "the game's background";
  EXPECT_GT(dark, n / 100) << "the game's text";
}

struct ReadCase {
  int line;
  const char* lang;
  const char* expected;
};

TEST_F(X11ScreenTest, TextUnderTheRegionIsReadWithBoxesInsideIt) {
  ASSERT_EQ(t.call("remember_target", line_region(0))->value()["found"], true);
  const ReadCase cases[] = {{0, "en", kEnglish}, {1, "ja", kJapanese}};
  for (const auto& k : cases) {
    Json args = line_region(k.line);
    args["lang"] = k.lang;
    auto r = t.call("ocr_screen_region_frac", args);
    ASSERT_TRUE(r->resolved()) << k.lang << ": " << r->error();
    Json v = r->value();
    EXPECT_EQ(v["text"], k.expected) << k.lang;
    EXPECT_EQ(v["lines"], 1) << k.lang;
    EXPECT_EQ(v["lang"], k.lang);
    ASSERT_EQ(v["line_boxes"].size(), 1u) << k.lang;
    auto inside = [&](const Json& b) {
      double x = b["x"], y = b["y"], w = b["w"], h = b["h"];
      // Boxes are fractions of the captured region. The 1e-9 absorbs rounding when a box reaches
      // the edge and x + w lands just above 1.
      return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= 1.0 + 1e-9 && y + h <= 1.0 + 1e-9;
    };
    const Json& line = v["line_boxes"][0];
    EXPECT_TRUE(inside(line["bbox"])) << line["bbox"].dump();
    EXPECT_FALSE(line["words"].empty());
    for (const auto& w : line["words"]) EXPECT_TRUE(inside(w["bbox"])) << w.dump();
    // The captured rectangle is the requested one: the game window holds all of it.
    for (const char* key : {"fx", "fy", "fw", "fh"}) {
      // The answer names its fields without the leading "f": "fx" becomes "x", "fw" becomes "w".
      std::string k2(1, key[1]);
      // A thousandth of a 1920 pixel wide screen is 1.92 pixels, room for rounding to whole
      // pixels.
      EXPECT_NEAR(v["captured"][k2].get<double>(), args[key].get<double>(), 1.0 / 1000) << key;
    }
  }
}

TEST_F(X11ScreenTest, InstalledLanguagesAreReportedAsTags) {
  auto r = t.call("ocr_available_languages");
  ASSERT_TRUE(r->resolved());
  std::vector<std::string> tags = r->value();
  // Other installed languages may be listed too; just these two must be there.
  for (const char* tag : {"en-US", "ja"}) EXPECT_NE(std::find(tags.begin(), tags.end(), tag), tags.end()) << tag;
}

TEST_F(X11ScreenTest, RealtimeLoopSendsNewTextOnceAndNoticesTheWindowClosing) {
  ASSERT_EQ(t.call("remember_target", line_region(0))->value()["found"], true);
  Json args = line_region(0);
  args["lang"] = "en";
  ASSERT_TRUE(t.call("start_realtime", args)->resolved());

  auto texts = [&] {
    std::vector<std::string> out;
    for (const auto& e : t.shell.events())
      if (e.event == "ol://realtime-ocr") out.push_back(e.payload["text"]);
    return out;
  };
  auto unchanged_frames = [&] {
    int n = 0;
    for (const auto& e : t.shell.events())
      if (e.event == "ol://realtime-stats" && e.payload["changed"] == false) ++n;
    return n;
  };
  // Gives up after 150 sleeps of 100 ms, about 15 seconds.
  auto wait_until = [](auto cond) {
    for (int i = 0; i < 150; ++i) {
      if (cond()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  };

  // Two unchanged frames show that the loop has looked at the still picture again. Without this
  // wait, a single text event could just mean that no second frame had come yet.
  ASSERT_TRUE(wait_until([&] { return unchanged_frames() >= 2; }));
  EXPECT_EQ(texts(), std::vector<std::string>{kEnglish}) << "the still picture is read once";

  // A change the hash can see: the line now runs across the whole region.
  game_->set_text("Save your progress before the final battle\n");
  // The lambda that lists the events runs only when the assertion fails.
  ASSERT_TRUE(wait_until([&] { return texts().size() >= 2; })) << [&] {
    std::string out;
    for (const auto& e : t.shell.events()) out += e.event + " " + e.payload.dump() + "\n";
    return out;
  }();
  EXPECT_EQ(texts().back(), "Save your progress before the final battle");

  // Ending the program makes the X server destroy its window, which the loop has to notice without
  // being told.
  game_->close();
  ASSERT_TRUE(wait_until([&] {
    auto ev = t.shell.events();
    return !ev.empty() && ev.back().event == "ol://target-lost";
  }));
  EXPECT_EQ(t.shell.events().back().payload, "target_lost");
  // `stop_realtime` has not been called at this point, so losing the target alone must end the
  // loop.
  EXPECT_TRUE(t.realtime.wait_loops_ended(5s)) << "the loop ends by itself";
}

}  // namespace
}  // namespace orlu
