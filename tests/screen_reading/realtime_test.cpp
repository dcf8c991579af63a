#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <algorithm>
#include <bit>
#include <tuple>
#include <chrono>
#include <thread>

#include "realtime/loop.hpp"
#include "realtime/realtime.hpp"
#include "screen_fixture.hpp"
#include "text_frames.hpp"

namespace orlu {
namespace {

using namespace std::chrono_literals;
using platform::EngineResult;
using platform::FakeWindow;
using test::kGamePid;
using test::ScreenTest;

CapturedImage gray(int32_t w, int32_t h, uint8_t v) {
  CapturedImage img;
  img.width = img.w = w;
  img.height = img.h = h;
  img.data.assign(static_cast<size_t>(w) * h * 4, v);
  return img;
}

// A 90 x 80 frame of 10 x 10 cells whose difference hash is exactly `hash`.
CapturedImage frame_with_hash(uint64_t hash) {
  CapturedImage img = gray(90, 80, 0);
  for (int r = 0; r < 8; ++r) {
    int v[9];
    v[0] = 128;
    for (int c = 0; c < 8; ++c) v[c + 1] = v[c] + ((hash >> (8 * r + c)) & 1 ? 10 : -10);
    for (int y = r * 10; y < r * 10 + 10; ++y)
      for (int x = 0; x < 90; ++x) {
        uint8_t* p = &img.data[(static_cast<size_t>(y) * 90 + x) * 4];
        p[0] = p[1] = p[2] = static_cast<uint8_t>(v[x / 10]);
        p[3] = 255;
      }
  }
  return img;
}

TEST(FrameHash, FollowsTheCellGrid) {
  EXPECT_EQ(frame_dhash(gray(90, 80, 0)), 0u);
  EXPECT_EQ(frame_dhash(gray(600, 100, 77)), 0u) << "a uniform image";
  EXPECT_EQ(frame_dhash(gray(0, 10, 77)), 0u);
  EXPECT_EQ(frame_dhash(gray(10, 0, 77)), 0u);
  for (uint64_t h : {0x0ull, 0x1ull, 0x8000000000000000ull, 0x0123456789abcdefull, ~0ull & 0x7f7f7f7f7f7f7f7full})
    EXPECT_EQ(frame_dhash(frame_with_hash(h)), h) << std::hex << h;

  // Brightness weighs green most: pure blue 255 (brightness 18) is darker than green 100 (71).
  CapturedImage two = gray(9, 8, 0);
  for (int y = 0; y < 8; ++y) {
    two.data[(y * 9 + 0) * 4 + 0] = 255;
    two.data[(y * 9 + 1) * 4 + 1] = 100;
  }
  EXPECT_EQ(frame_dhash(two) & 0x0101010101010101ull, 0x0101010101010101ull);

  // Narrower than 9 pixels: empty cells count as 0.
  CapturedImage narrow = gray(4, 8, 50);
  EXPECT_NE(frame_dhash(narrow), 0u);
  // Alpha does not count.
  CapturedImage a = frame_with_hash(0x55), b = a;
  for (size_t i = 3; i < b.data.size(); i += 4) b.data[i] = 0;
  EXPECT_EQ(frame_dhash(a), frame_dhash(b));
}

class RealtimeTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    t.realtime.interval = 5ms;
    t.desktop.set_screen(90, 80);
    FakeWindow w = game(1, {0, 0, 90, 80});
    t.desktop.add_window(w);
    t.target.set(RememberedTarget{1, kGamePid});
  }

  // Each render shows the next of `frames`; after the last one the window hides, so the
  // next capture loses it and the loop ends.
  void script_frames(std::vector<CapturedImage> frames) {
    frames_ = std::move(frames);
    next_ = 0;
    t.desktop.on_render([this](platform::WindowId id) {
      size_t i = next_++;
      if (i >= frames_.size()) return;
      t.desktop.update(id, [&](FakeWindow& w) {
        w.pixels.data = frames_[i].data;
        if (i + 1 == frames_.size()) w.visible = false;
      });
    });
  }

  void script_texts(std::vector<Result<EngineResult>> answers) {
    texts_ = std::move(answers);
    t.ocr.set_script([this](const platform::BitmapView&, const std::optional<std::string>&) -> Result<EngineResult> {
      size_t i = read_++;
      return i < texts_.size() ? texts_[i] : Result<EngineResult>(EngineResult{});
    });
  }

  static EngineResult text(const std::string& s) {
    EngineResult e;
    e.text = s;
    return e;
  }

  // Runs a loop over the whole screen until it ends by itself.
  std::vector<shell::RecordedEvent> run_loop() {
    auto r = t.call("start_realtime", Json{{"fx", 0}, {"fy", 0}, {"fw", 1}, {"fh", 1}, {"lang", "en"}});
    EXPECT_TRUE(r->resolved());
    EXPECT_EQ(r->value(), Json(nullptr));
    EXPECT_TRUE(t.realtime.wait_loops_ended(10s));
    return t.shell.events();
  }

  static std::string describe(const std::vector<shell::RecordedEvent>& events) {
    std::string out;
    for (const auto& e : events) out += e.event + " " + e.payload.dump() + "\n";
    return out;
  }

  std::vector<CapturedImage> frames_;
  std::atomic<size_t> next_{0};
  std::vector<Result<EngineResult>> texts_;
  std::atomic<size_t> read_{0};
};

// A dialogue box the size of the fake screen.
test::BoxScene screen_scene() {
  test::BoxScene s;
  s.width = 90;
  s.height = 80;
  s.glyph = 16;
  return s;
}

// Dialogue frames the size of the fake screen: n glyphs typed, over still or moving scenery.
CapturedImage dialogue(int glyphs, double phase = 0, bool mark = false) {
  test::BoxScene s = screen_scene();
  s.animated = phase != 0;
  s.phase = phase;
  s.mark = mark;
  s.lines = {test::typed(1, std::min(glyphs, 4))};
  if (glyphs > 4) s.lines.push_back(test::typed(10, glyphs - 4));
  return test::paint(s);
}

TEST_F(RealtimeTest, ChangedTextIsReadAndAStillBoxIsSkipped) {
  // Typing, then the box stays while the scenery behind it moves, then one more glyph.
  script_frames({dialogue(1), dialogue(2), dialogue(2, 0.5), dialogue(2, 1.0), dialogue(3, 1.5), dialogue(3, 2.0)});
  script_texts({text("  Hello\n"), text("Hello w"), text(" \n\t ")});
  auto events = run_loop();
  std::string got = describe(events);
  // The distance stays the frame hash's distance to the last frame read, whatever it is.
  std::vector<std::tuple<uint64_t, uint64_t, uint64_t, bool>> stats;
  std::vector<std::string> texts;
  for (const auto& e : events) {
    if (e.event == "ol://realtime-stats")
      stats.emplace_back(e.payload["poll"].get<uint64_t>(), e.payload["skip"].get<uint64_t>(),
                         e.payload["ocr"].get<uint64_t>(), e.payload["changed"].get<bool>());
    if (e.event == "ol://realtime-ocr") texts.push_back(e.payload["text"].get<std::string>());
    EXPECT_EQ(e.target, "*") << "events go to every window";
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Hello", "Hello w"})) << got;
  // Blank text is read and counted but not sent.
  using S = std::tuple<uint64_t, uint64_t, uint64_t, bool>;
  // A glyph typed into the still box is read once the next frame shows it stayed; the frame
  // it first showed in is left unread but not taken for the text read before. That holds for
  // the second frame, too: before three frames tell what stays it may be a line half typed.
  EXPECT_EQ(stats, (std::vector<S>{S{1, 0, 1, true}, S{2, 1, 1, true}, S{3, 1, 2, true}, S{4, 2, 2, false},
                                   S{5, 3, 2, true}, S{6, 3, 3, true}}))
      << got;
  EXPECT_EQ(events.back().event, "ol://target-lost");
  EXPECT_EQ(events.front().payload.dump(), "{\"text\":\"Hello\"}");
  EXPECT_EQ(events[1].payload.dump(), "{\"poll\":1,\"skip\":0,\"ocr\":1,\"distance\":0,\"changed\":true}")
      << "the stats keep their fields and order";
  auto calls = t.ocr.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].tag, std::optional<std::string>("en"));
}

// A line typed out over a few frames is read once, when a frame shows it stopped: a reading
// that started while it was still being typed would hold it up when it ends.
TEST_F(RealtimeTest, ALineBeingTypedIsReadOnceItStops) {
  script_frames({dialogue(2), dialogue(2), dialogue(2), dialogue(3), dialogue(4), dialogue(5), dialogue(6), dialogue(6),
                 dialogue(6), dialogue(6)});
  script_texts({text("He"), text("Hello!")});
  auto events = run_loop();
  std::vector<bool> changed;
  std::vector<std::string> texts;
  for (const auto& e : events) {
    if (e.event == "ol://realtime-stats") changed.push_back(e.payload["changed"].get<bool>());
    if (e.event == "ol://realtime-ocr") texts.push_back(e.payload["text"].get<std::string>());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"He", "Hello!"})) << describe(events);
  // Frames still being typed are not taken for the text read before them.
  EXPECT_EQ(changed, (std::vector<bool>{true, false, false, true, true, true, true, true, false, false}))
      << describe(events);
  EXPECT_EQ(t.ocr.calls().size(), 2u);
}

// The loop judges frames by the time it is handed, not by the clock: a reading that took
// long is no reason to take the next frame for new text. Driven frame by frame, a line typed
// into a still box is waited for while it grows and read once, when a frame shows it stopped.
TEST_F(RealtimeTest, FramesTwoSecondsApartOfALineBeingTypedAreWaitedForAndTheLineReadOnce) {
  using V = RealtimeVerdict;
  script_texts({text("He"), text("Hello!")});
  RealtimeLoop loop(t.app, std::string("en"), 400ms);
  const auto start = RealtimeLoop::Clock::time_point{} + 1h;
  std::vector<V> verdicts;
  std::vector<CapturedImage> frames{dialogue(2), dialogue(2), dialogue(2), dialogue(3), dialogue(4),
                                    dialogue(5), dialogue(6), dialogue(6), dialogue(6), dialogue(6)};
  for (size_t i = 0; i < frames.size(); ++i) verdicts.push_back(loop.tick(frames[i], start + i * 2s));
  EXPECT_EQ(verdicts,
            (std::vector<V>{V::Read, V::Skip, V::Skip, V::Wait, V::Wait, V::Wait, V::Wait, V::Read, V::Skip, V::Skip}))
      << describe(t.shell.events());
  EXPECT_EQ(t.ocr.calls().size(), 2u);
  EXPECT_EQ(loop.stats().poll, frames.size());
  // While the line moves, the next frame is due soon after the one handed; once it is read
  // and still, an interval later.
  EXPECT_EQ(loop.next_due(), start + (frames.size() - 1) * 2s + 400ms);
}

// Realtime started while a line is being typed: the first frame is read, and then only the
// whole line, once it stopped. The frames after the first ones, before three frames could
// tell what stays, hold the line half typed and would be sent cut.
TEST_F(RealtimeTest, ALineTypedAsRealtimeStartsIsReadWholeOnceItStops) {
  using V = RealtimeVerdict;
  script_texts({text("H"), text("Hello!")});
  RealtimeLoop loop(t.app, std::string("en"), 400ms);
  const auto start = RealtimeLoop::Clock::time_point{} + 1h;
  std::vector<V> verdicts;
  std::vector<CapturedImage> frames{dialogue(1), dialogue(2), dialogue(3), dialogue(4), dialogue(5),
                                    dialogue(6), dialogue(6), dialogue(6), dialogue(6), dialogue(6)};
  for (size_t i = 0; i < frames.size(); ++i) verdicts.push_back(loop.tick(frames[i], start + i * 80ms));
  ASSERT_EQ(std::count(verdicts.begin(), verdicts.end(), V::Read), 2) << describe(t.shell.events());
  EXPECT_EQ(verdicts.front(), V::Read);
  EXPECT_GT(std::find(verdicts.begin() + 1, verdicts.end(), V::Read) - verdicts.begin(), 5)
      << "read only once the whole line is shown";
}

// A game starved of the processor draws its typing a few times a second, so two frames taken
// close together can be alike in the middle of a line. The line is read once it has stayed
// longer than the game's pauses, not at the first pause: a reading of the half line would
// hold up the whole line's and could be taken for it. A pause seen mid-line is learnt.
TEST_F(RealtimeTest, ALineTypedInBurstsIsReadOnlyOnceItStaysLongerThanTheGamesPauses) {
  using V = RealtimeVerdict;
  struct Case {
    const char* name;
    std::vector<int> glyphs;  // the picture the game shows at each frame, 80 ms apart
    std::vector<V> verdicts;
  };
  const std::vector<Case> cases{
      {"a pause of one frame mid-line",
       {2, 2, 2, 3, 4, 4, 5, 6, 6, 6, 6, 6},
       {V::Read, V::Skip, V::Skip, V::Wait, V::Wait, V::Wait, V::Wait, V::Wait, V::Wait, V::Wait, V::Read, V::Skip}},
      {"pauses that grow, learnt: the wait grows past them",
       {2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5, 6, 6, 6, 6, 6, 6, 6, 6},
       {V::Read, V::Skip, V::Skip, V::Wait, V::Wait, V::Wait, V::Wait, V::Wait, V::Wait, V::Wait, V::Wait, V::Wait,
        V::Wait, V::Wait, V::Wait, V::Wait, V::Wait, V::Read, V::Skip}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.shell.clear_events();
    script_texts({text("He"), text("Hello!")});
    read_ = 0;
    RealtimeLoop loop(t.app, std::string("en"), 400ms);
    const auto start = RealtimeLoop::Clock::time_point{} + 1h;
    std::vector<V> verdicts;
    for (size_t i = 0; i < c.glyphs.size(); ++i) verdicts.push_back(loop.tick(dialogue(c.glyphs[i]), start + i * 80ms));
    EXPECT_EQ(verdicts, c.verdicts) << describe(t.shell.events());
    std::vector<std::string> texts;
    for (const auto& e : t.shell.events())
      if (e.event == "ol://realtime-ocr") texts.push_back(e.payload["text"].get<std::string>());
    EXPECT_EQ(texts, (std::vector<std::string>{"He", "Hello!"}));
  }
}

// A long line typed slowly goes on growing for longer than the loop waits for a box that
// never settles: it is still read only once it stops, not half-way.
TEST_F(RealtimeTest, ALongLineTypedSlowlyIsNotTakenForABoxThatNeverSettles) {
  auto line = [](int glyphs) {
    test::BoxScene s;
    s.width = 420;
    s.height = 40;
    s.glyph = 16;
    s.lines = {test::typed(1, glyphs)};
    return test::paint(s);
  };
  std::vector<int> glyphs{1, 1, 1};
  for (int n = 2; n <= 22; ++n) glyphs.push_back(n);
  for (int i = 0; i < 4; ++i) glyphs.push_back(22);
  script_texts({text("H"), text("Hello there, how are you")});
  RealtimeLoop loop(t.app, std::string("en"), 400ms);
  const auto start = RealtimeLoop::Clock::time_point{} + 1h;
  std::vector<size_t> reads;
  for (size_t i = 0; i < glyphs.size(); ++i)
    if (loop.tick(line(glyphs[i]), start + i * 150ms) == RealtimeVerdict::Read) reads.push_back(i);
  // The line stops at frame 23; it has stayed long enough two frames later.
  EXPECT_EQ(reads, (std::vector<size_t>{0, 25})) << describe(t.shell.events());
}

// A map that animates everywhere in the region, with no panel over it: the loop reads it now
// and then in case something that holds is there. What it read there said nothing that held
// (a new handful of glyphs each time): the map is read more and more rarely, so that a panel
// shown over it is not kept waiting behind a long reading of the map, and is read as soon as
// it stands. Readings that hold, or that hold a line (text typed under flakes that never let
// the box settle), keep coming as often as before.
TEST_F(RealtimeTest, ScenerySeenToReadAsNothingThatHoldsIsReadRarelyAndAPanelOverItAtOnce) {
  // The map alone at its moment, or the panel standing over it.
  auto scene = [](int phase, bool panel) {
    test::BoxScene s;
    s.width = 120;
    s.height = 60;
    s.glyph = 16;
    s.stripe = 5;
    s.box_alpha = panel ? 1 : 0;
    s.phase = phase;
    s.particles = panel ? 0 : 40;
    if (panel) s.lines = {test::typed(1, 5), test::typed(10, 4)};
    return test::paint(s);
  };
  struct Case {
    const char* what;
    std::vector<std::string> map_reads;  // what each reading of the map gives, in turn
    std::vector<size_t> reads;           // the frames read over the map (100 ms apart)
  };
  const std::vector<Case> cases{
      {"glyphs that never hold", {"", "7人", "ュー", "三", "ニ", "ぐ"}, {0, 27, 78, 188}},
      {"a line that holds", {"Hello"}, {0, 27, 53, 79, 113, 139, 165, 191}},
      {"a new line each time",
       {"Hello there", "How are you", "Fine thanks", "See you soon", "Take care", "Good night", "Sleep well",
        "Morning again"},
       {0, 27, 53, 79, 113, 139, 165, 191}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t at = 0;
    t.ocr.set_script([&](const platform::BitmapView&, const std::optional<std::string>&) -> Result<EngineResult> {
      const size_t i = at++;
      return text(i < c.map_reads.size() ? c.map_reads[i] : c.map_reads.back());
    });
    t.shell.clear_events();
    RealtimeLoop loop(t.app, std::string("ja"), 400ms);
    const auto start = RealtimeLoop::Clock::time_point{} + 1h;
    std::vector<size_t> reads;
    size_t frame = 0;
    for (; frame < 200; ++frame)
      if (loop.tick(scene(static_cast<int>(frame), false), start + frame * 100ms) == RealtimeVerdict::Read)
        reads.push_back(frame);
    EXPECT_EQ(reads, c.reads) << describe(t.shell.events());
    // The panel comes up and stands: it is read within a few frames of showing.
    const size_t shown = frame;
    std::optional<size_t> panel_read;
    for (; frame < shown + 10 && !panel_read; ++frame)
      if (loop.tick(scene(0, true), start + frame * 100ms) == RealtimeVerdict::Read) panel_read = frame - shown;
    ASSERT_TRUE(panel_read.has_value()) << describe(t.shell.events());
    EXPECT_LE(*panel_read, 3u);
  }
}

// What the loop sends leaves out a glyph the recognizer read from the box's frame, well
// clear of the line, and keeps the name box as its own line.
TEST_F(RealtimeTest, AGlyphReadFromTheFrameBesideTheLineIsNotSent) {
  EngineResult read;
  read.text = "シルビー\n| こんにちは";
  auto word = [](const std::string& s, float x, float w) { return platform::EngineWord{s, {x, 10, w, 16}}; };
  read.lines = {{"シルビー", {word("シルビー", 20, 40)}},
                {"| こんにちは", {word("|", 0, 2), word("こんにちは", 30, 50)}}};
  script_texts({read});
  RealtimeLoop loop(t.app, std::string("ja"), 400ms);
  EXPECT_EQ(loop.tick(dialogue(6), RealtimeLoop::Clock::now()), RealtimeVerdict::Read);
  ASSERT_FALSE(t.shell.events().empty());
  EXPECT_EQ(t.shell.events().front().payload["text"], "シルビー\nこんにちは");
}

// The last glyphs of a line the game wrapped onto a row of their own are sent with the line,
// without a blank in Japanese, and the name box stays a line of its own.
TEST_F(RealtimeTest, TheLastGlyphsWrappedOntoARowOfTheirOwnAreSentWithTheLine) {
  EngineResult read;
  read.text = "僕\n好きなことは知ってるか\nら。";
  auto word = [](const std::string& s, float x, float y, float w) { return platform::EngineWord{s, {x, y, w, 16}}; };
  read.lines = {{"僕", {word("僕", 10, 2, 16)}},
                {"好きなことは知ってるか", {word("好きなことは知ってるか", 10, 30, 70)}},
                {"ら。", {word("ら。", 10, 52, 20)}}};
  script_texts({read});
  RealtimeLoop loop(t.app, std::string("ja"), 400ms);
  EXPECT_EQ(loop.tick(dialogue(6), RealtimeLoop::Clock::now()), RealtimeVerdict::Read);
  ASSERT_FALSE(t.shell.events().empty());
  EXPECT_EQ(t.shell.events().front().payload["text"], "僕\n好きなことは知ってるから。");
}

// The game's button row along the box's bottom edge stays while line after line is typed
// above it. The recognizer would read it as more of the line; the loop learns it from the
// typing and hands the recognizer pictures without it, from the first line's reading on.
TEST_F(RealtimeTest, TheGamesButtonRowUnderTheTextIsNotReadWithTheLines) {
  auto scene = [](int first, int glyphs) {
    test::BoxScene s = screen_scene();
    s.buttons = {60, 61, 62, 63};
    s.lines = {test::typed(first, std::min(glyphs, 4))};
    if (glyphs > 4) s.lines.push_back(test::typed(first + 10, glyphs - 4));
    return test::paint(s);
  };
  // Bright pixels in rows [top, bottom) of what the recognizer was handed.
  auto lit = [](const platform::BitmapView& b, int top, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < b.width; ++x)
        if (b.bgra[(static_cast<size_t>(y) * b.width + x) * 4 + 1] > 200) return true;
    return false;
  };
  t.ocr.set_script([&](const platform::BitmapView& b, const std::optional<std::string>&) -> Result<EngineResult> {
    // Text rows from y 8 to 44, the buttons from y 62 to 74.
    std::string read = lit(b, 8, 44) ? "Hello there" : "";
    return text(read + (lit(b, 60, 76) ? " Back Save" : ""));
  });
  RealtimeLoop loop(t.app, std::string("en"), 400ms);
  const auto start = RealtimeLoop::Clock::time_point{} + 1h;
  int frame = 0;
  for (int first : {1, 20, 40})
    for (int n = 1; n <= 14; ++n) (void)loop.tick(scene(first, std::min(n, 7)), start + frame++ * 80ms);
  std::vector<std::string> texts;
  for (const auto& e : t.shell.events())
    if (e.event == "ol://realtime-ocr") texts.push_back(e.payload["text"].get<std::string>());
  ASSERT_GE(texts.size(), 4u) << describe(t.shell.events());
  // Only the first frame is read before anything could be learnt.
  EXPECT_EQ(texts.front(), "Hello there Back Save");
  for (size_t i = 1; i < texts.size(); ++i) EXPECT_EQ(texts[i], "Hello there") << describe(t.shell.events());
}

// A see-through box shows a ledge of the still scenery behind it, just under the row where a
// long line wraps. Short lines typed above it teach the loop that the ledge stays, like a
// button row. A line that wraps onto the row over the ledge must reach the recognizer whole:
// painting the ledge over would take the foot of its last glyphs with it.
TEST_F(RealtimeTest, ALineWrappedOntoARowOverStillSceneryReachesTheRecognizerWhole) {
  auto scene = [](int first, int glyphs) {
    test::BoxScene s = screen_scene();
    s.ledges = {44};
    s.lines = {test::typed(first, std::min(glyphs, 4))};
    if (glyphs > 4) s.lines.push_back(test::typed(first + 10, glyphs - 4));
    return test::paint(s);
  };
  std::vector<CapturedImage> handed;
  t.ocr.set_script([&](const platform::BitmapView& b, const std::optional<std::string>&) -> Result<EngineResult> {
    CapturedImage c;
    c.width = c.w = b.width;
    c.height = c.h = b.height;
    c.data.assign(b.bgra, b.bgra + static_cast<size_t>(b.width) * b.height * 4);
    handed.push_back(std::move(c));
    return text("line");
  });
  RealtimeLoop loop(t.app, std::string("ja"), 400ms);
  const auto start = RealtimeLoop::Clock::time_point{} + 1h;
  int frame = 0;
  // Three lines of one row, then one that wraps two glyphs onto the second row.
  for (int first : {1, 20, 40})
    for (int n = 1; n <= 14; ++n) (void)loop.tick(scene(first, std::min(n, 4)), start + frame++ * 80ms);
  for (int n = 1; n <= 14; ++n) (void)loop.tick(scene(60, std::min(n, 6)), start + frame++ * 80ms);
  ASSERT_FALSE(handed.empty());
  const CapturedImage shown = scene(60, 6), &last = handed.back();
  ASSERT_EQ(last.data.size(), shown.data.size());
  // The wrapped row's glyphs, y 28 to 44, as the game drew them.
  const size_t row = static_cast<size_t>(shown.width) * 4;
  EXPECT_TRUE(std::equal(shown.data.begin() + 28 * row, shown.data.begin() + 44 * row, last.data.begin() + 28 * row));
}

// The recognizer returns nothing of the line's last glyphs, wrapped onto a row of their own
// under it. That row is read again by itself, and the line is sent whole.
TEST_F(RealtimeTest, ALoneLastRowTheRecognizerLeftOutIsReadOnItsOwn) {
  auto word = [](const std::string& s, float x, float y, float w) { return platform::EngineWord{s, {x, y, w, 16}}; };
  std::vector<int> heights;
  t.ocr.set_script([&](const platform::BitmapView& b, const std::optional<std::string>&) -> Result<EngineResult> {
    heights.push_back(b.height);
    EngineResult read;
    if (b.height == 80) {
      // The whole picture: only the first row, from y 8 to 24.
      read.text = "一緒に協力し";
      read.lines = {{"一緒に協力し", {word("一緒に協力し", 10, 8, 64)}}};
    } else {
      read.text = "た。";
      read.lines = {{"た。", {word("た。", 2, 2, 32)}}};
    }
    return read;
  });
  RealtimeLoop loop(t.app, std::string("ja"), 400ms);
  // Four glyphs on the first row, two on the row under it.
  EXPECT_EQ(loop.tick(dialogue(6), RealtimeLoop::Clock::now()), RealtimeVerdict::Read);
  ASSERT_FALSE(t.shell.events().empty());
  EXPECT_EQ(t.shell.events().front().payload["text"], "一緒に協力した。");
  ASSERT_EQ(heights.size(), 2u);
  EXPECT_LT(heights[1], 40) << "the row alone, not the line above it";
}

// The recognizer reads a speaker's name and the row under it as one line, the name as a
// misread glyph glued to the dialogue. The rows are read again one by one: the name stays a
// line of its own, above the dialogue.
TEST_F(RealtimeTest, ANameReadGluedToTheRowUnderItIsReadApart) {
  auto word = [](const std::string& s, float x, float y, float w, float h) {
    return platform::EngineWord{s, {x, y, w, h}};
  };
  std::vector<int> heights, widths;
  t.ocr.set_script([&](const platform::BitmapView& b, const std::optional<std::string>&) -> Result<EngineResult> {
    heights.push_back(b.height);
    widths.push_back(b.width);
    EngineResult read;
    if (b.height == 80) {
      // One line over both rows, from y 8 to 44, its box leaving out the first glyph's
      // column (x 10 to 26) of both.
      read.text = "っデう、うん……";
      read.lines = {{"っデう、うん……", {word("っデう、うん……", 28, 8, 46, 36)}}};
    } else {
      read.text = heights.size() == 2 ? "僕" : "う、うん……";
      read.lines = {{read.text, {word(read.text, 2, 2, 30, 14)}}};
    }
    return read;
  });
  RealtimeLoop loop(t.app, std::string("ja"), 400ms);
  test::BoxScene s = screen_scene();
  s.lines = {{50}, test::typed(1, 4)};
  EXPECT_EQ(loop.tick(test::paint(s), RealtimeLoop::Clock::now()), RealtimeVerdict::Read);
  ASSERT_FALSE(t.shell.events().empty());
  EXPECT_EQ(t.shell.events().front().payload["text"], "僕\nう、うん……");
  ASSERT_EQ(heights.size(), 3u);
  EXPECT_LT(heights[1], 30) << "a row alone";
  EXPECT_LT(heights[2], 30) << "a row alone";
  // The rows whole, from the first glyph's column at x 10 to the line's end at x 74, and a
  // margin on either side.
  EXPECT_GE(widths[1], 64 + 2 * 6) << "the whole name";
  EXPECT_GE(widths[2], 64 + 2 * 6) << "the whole row";

  // Dots standing apart over a row are no row of their own: the line is left as read.
  heights.clear();
  widths.clear();
  t.shell.clear_events();
  RealtimeLoop dotted(t.app, std::string("ja"), 400ms);
  s.lines = {{0, 0, 0}, test::typed(1, 4)};
  EXPECT_EQ(dotted.tick(test::paint(s), RealtimeLoop::Clock::now()), RealtimeVerdict::Read);
  ASSERT_FALSE(t.shell.events().empty());
  EXPECT_EQ(t.shell.events().front().payload["text"], "っデう、うん……");
  EXPECT_EQ(heights.size(), 1u);
}

// The last glyph of a line is often a small full stop, fewer stroke pixels than a glyph: in a
// still box it is read all the same once it has stayed.
TEST_F(RealtimeTest, ASmallFullStopTypedIntoAStillBoxIsRead) {
  auto scene = [](bool stop) {
    test::BoxScene s = screen_scene();
    s.lines = {test::typed(1, 4), {10, 11}};
    if (stop) s.lines[1].push_back(0);
    return test::paint(s);
  };
  std::vector<CapturedImage> frames(4, scene(false));
  for (int i = 0; i < 5; ++i) frames.push_back(scene(true));
  script_frames(frames);
  script_texts({text("Hello th"), text("Hello th.")});
  auto events = run_loop();
  std::vector<std::string> texts;
  for (const auto& e : events)
    if (e.event == "ol://realtime-ocr") texts.push_back(e.payload["text"].get<std::string>());
  EXPECT_EQ(texts, (std::vector<std::string>{"Hello th", "Hello th."})) << describe(events);
}

// Still text under falling flakes: every frame differs from the one read, but the text stays,
// so it is not read again, and frames after it say so; a glyph typed under the flakes is read
// once it stays, from a picture without the flakes.
TEST_F(RealtimeTest, StillTextUnderFallingFlakesIsReadOnceAndWithoutThem) {
  auto scene = [](int glyphs, int phase, int particles) {
    test::BoxScene s = screen_scene();
    s.phase = phase;
    s.particles = particles;
    s.lines = {test::typed(1, 4), test::typed(10, glyphs - 4)};
    return test::paint(s);
  };
  std::vector<CapturedImage> frames;
  for (int i = 1; i <= 8; ++i) frames.push_back(scene(6, i, 6));
  for (int i = 9; i <= 12; ++i) frames.push_back(scene(7, i, 6));
  script_frames(frames);
  const CapturedImage clear = scene(7, 0, 0);
  bool read_clear = false;
  t.ocr.set_script([&](const platform::BitmapView& b, const std::optional<std::string>&) -> Result<EngineResult> {
    size_t i = read_++;
    if (b.width == clear.width && b.height == clear.height)
      read_clear = std::equal(clear.data.begin(), clear.data.end(), b.bgra);
    return text(i < 3 ? "Hello there" : "Hello there!");
  });
  auto events = run_loop();
  std::vector<bool> changed;
  for (const auto& e : events)
    if (e.event == "ol://realtime-stats") changed.push_back(e.payload["changed"].get<bool>());
  // The first frame is read; the second is waited on until three frames tell what stays, and
  // they show the text read stayed; the glyph typed shows in the steady strokes a frame late
  // and is read when they stop moving.
  EXPECT_EQ(changed, (std::vector<bool>{true, true, false, false, false, false, false, false, false, true, true, true}))
      << describe(events);
  EXPECT_EQ(t.ocr.calls().size(), 2u);
  EXPECT_TRUE(read_clear) << "the typed line is read from the picture the flakes left alone";
}

// Flakes fall from the first frame on, while the first line is typed at 20 characters a
// second and frames come every 80 ms: no two frames are ever alike. The line is read soon
// after it stops, not only once the loop gives up waiting for the box to hold still.
TEST_F(RealtimeTest, ALineTypedUnderFallingFlakesFromTheStartIsReadSoonAfterItStops) {
  script_texts({});
  const auto start = RealtimeLoop::Clock::time_point{} + 1h;
  auto frame_at = [](int ms) {
    test::BoxScene s;
    s.width = 320;
    s.height = 96;
    s.animated = true;
    s.particles = 14;
    s.phase = ms / 50.0;
    const int glyphs = std::min(18, ms / 50 + 1);
    s.lines = {test::typed(1, std::min(glyphs, 14))};
    if (glyphs > 14) s.lines.push_back(test::typed(30, glyphs - 14));
    return test::paint(s);
  };
  RealtimeLoop loop(t.app, std::string("en"), 400ms);
  const int shown = 17 * 50;  // the last glyph appears
  int read_at = -1;
  for (int ms = 0; ms < shown + 3000 && read_at < 0; ms += 80)
    if (loop.tick(frame_at(ms), start + std::chrono::milliseconds(ms)) == RealtimeVerdict::Read && ms >= shown)
      read_at = ms;
  ASSERT_GE(read_at, 0) << "never read whole";
  EXPECT_LE(read_at - shown, 800) << "read " << read_at - shown << " ms after it stopped";
}

// Still text over hard-edged stripes scrolling behind the box, seen from inside the box. Now
// and then two frames catch the stripes in one place (the loop's pace and theirs line up);
// that is not new text to read.
TEST_F(RealtimeTest, StripesCaughtInOnePlaceTwiceAreNotReadAsText) {
  auto scene = [](double phase) {
    test::BoxScene s;
    s.width = 100;
    s.height = 90;
    s.glyph = 16;
    s.stripe = 9;
    s.box_alpha = 0.6;
    s.phase = phase;
    s.lines = {test::typed(1, 4), test::typed(10, 3)};
    CapturedImage full = test::paint(s);
    // The 90 x 80 inside of the box.
    CapturedImage inside = gray(90, 80, 0);
    for (int y = 0; y < 80; ++y)
      std::copy_n(full.data.begin() + (static_cast<size_t>(y + 5) * 100 + 5) * 4, 90 * 4,
                  inside.data.begin() + static_cast<size_t>(y) * 90 * 4);
    return inside;
  };
  std::vector<CapturedImage> frames;
  for (double phase : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 6.0, 7.0, 8.0, 9.0, 10.0, 10.0, 11.0, 12.0})
    frames.push_back(scene(phase));
  script_frames(frames);
  script_texts({text("Hello"), text("Hello"), text("Hello")});
  auto events = run_loop();
  EXPECT_EQ(t.ocr.calls().size(), 1u) << "only the first frame\n" << describe(events);
}

// A mark blinking beside still text is not text come: the still text is not read again.
TEST_F(RealtimeTest, ABlinkingMarkBesideStillTextIsNotReadAgain) {
  script_frames({dialogue(6), dialogue(6, 0, true), dialogue(6), dialogue(6, 0, true), dialogue(6)});
  script_texts({text("Hello there"), text("Hello there"), text("Hello there")});
  auto events = run_loop();
  std::vector<bool> changed;
  for (const auto& e : events)
    if (e.event == "ol://realtime-stats") changed.push_back(e.payload["changed"].get<bool>());
  // Lit in one frame at a time, the mark never stays in the steady strokes: it is waited on
  // while it shows, and nothing is read again.
  EXPECT_EQ(changed, (std::vector<bool>{true, true, false, true, false})) << describe(events);
  EXPECT_EQ(t.ocr.calls().size(), 1u);
}

TEST_F(RealtimeTest, TheDistanceIsMeasuredFromTheLastFrameRead) {
  // Still text over moving scenery: skipped, while the hash distance to the frame read moves.
  std::vector<CapturedImage> frames{dialogue(6, 0.1), dialogue(6, 0.9), dialogue(6, 1.9)};
  auto distance = [&](size_t i) { return std::popcount(frame_dhash(frames[i]) ^ frame_dhash(frames[0])); };
  ASSERT_GT(distance(2), 0) << "the scenery moves the hash";
  script_frames(frames);
  auto events = run_loop();
  std::vector<std::pair<int, bool>> seen;
  for (const auto& e : events)
    if (e.event == "ol://realtime-stats")
      seen.emplace_back(e.payload["distance"].get<int>(), e.payload["changed"].get<bool>());
  EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{0, true}, {distance(1), false}, {distance(2), false}}));
}

TEST_F(RealtimeTest, AFailedRecognitionCountsAsReadButNotInOcr) {
  script_frames({frame_with_hash(1), frame_with_hash(1)});
  script_texts({err("ocr_pack_missing")});
  auto events = run_loop();
  EXPECT_EQ(describe(events),
            "ol://realtime-stats {\"poll\":1,\"skip\":0,\"ocr\":0,\"distance\":0,\"changed\":true}\n"
            "ol://realtime-stats {\"poll\":2,\"skip\":1,\"ocr\":0,\"distance\":0,\"changed\":false}\n"
            "ol://target-lost \"target_lost\"\n");
  EXPECT_EQ(t.ocr.calls().size(), 1u) << "the same picture is not retried";
}

TEST_F(RealtimeTest, AWindowThatStopsRenderingEndsTheLoop) {
  t.desktop.update(1, [](FakeWindow& w) { w.render_error = "PrintWindow failed"; });
  auto events = run_loop();
  EXPECT_EQ(describe(events), "ol://target-lost \"cannot_render\"\n");
  // Nothing comes after the loss, even much later.
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(t.shell.events().size(), 1u);
}

TEST_F(RealtimeTest, ARegionWithoutPixelsOrAMissingOverlayKeepsTheLoopIdle) {
  for (bool drop_overlay : {false, true}) {
    Json region = drop_overlay ? Json{{"fx", 0}, {"fy", 0}, {"fw", 1}, {"fh", 1}}
                               : Json{{"fx", 0.5}, {"fy", 0.5}, {"fw", 0}, {"fh", 0.5}};
    if (drop_overlay) t.shell.remove_window("overlay");
    t.call("start_realtime", region);
    std::this_thread::sleep_for(60ms);
    EXPECT_TRUE(t.shell.events().empty()) << (drop_overlay ? "no overlay" : "no pixels");
    EXPECT_EQ(t.desktop.renders(), 0);
    t.call("stop_realtime");
    EXPECT_TRUE(t.realtime.wait_loops_ended(5s));
  }
}

// A region no capture could read is refused at once, as a capture refuses it, and the loop
// that runs goes on; one that a capture would cut to the screen is started.
TEST_F(RealtimeTest, ARegionNoCaptureCouldReadIsRefusedAtOnce) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double fx, fy, fw, fh;
    bool starts;
  } cases[] = {
      {"NaN left", nan, 0.1, 0.5, 0.5, false},
      {"NaN width", 0.1, 0.1, nan, 0.5, false},
      {"NaN height", 0.1, 0.1, 0.5, nan, false},
      {"zero width", 0.1, 0.1, 0, 0.5, false},
      {"zero height", 0.1, 0.1, 0.5, 0, false},
      {"negative width", 0.5, 0.1, -0.25, 0.5, false},
      {"left of the screen", -1, 0.1, 0.5, 0.5, false},
      {"below the screen", 0.1, 1.5, 0.5, 0.5, false},
      {"far right", 1e308, 0.1, 0.5, 0.5, false},
      {"infinitely far down", 0.1, inf, 0.5, 0.5, false},
      {"a sliver under a pixel", 0.5, 0.5, 1e-9, 0.5, false},
      {"huge, cut to the screen's edge", 0.5, 0.5, 1e308, 1e308, true},
      {"partly left of the screen", -0.25, 0.1, 0.5, 0.5, true},
  };
  t.call("start_realtime", Json{{"fx", 0}, {"fy", 0}, {"fw", 1}, {"fh", 1}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto before = t.realtime.running;
    ASSERT_TRUE(before && before->load());
    auto r = t.call("start_realtime", Json{{"fx", c.fx}, {"fy", c.fy}, {"fw", c.fw}, {"fh", c.fh}});
    if (c.starts) {
      ASSERT_TRUE(r->resolved()) << r->error();
      EXPECT_EQ(r->value(), Json(nullptr));
      EXPECT_NE(t.realtime.running, before) << "a new loop replaced the old one";
      EXPECT_FALSE(before->load());
    } else {
      ASSERT_FALSE(r->resolved());
      EXPECT_EQ(r->error(), "selected region is too small");
      EXPECT_EQ(t.realtime.running, before) << "nothing changed";
      EXPECT_TRUE(before->load()) << "the running loop goes on";
    }
  }
  t.call("stop_realtime");
  EXPECT_TRUE(t.realtime.wait_loops_ended(5s));
}

TEST_F(RealtimeTest, StartReplacesTheRunningLoopAndStopEndsIt) {
  // A still picture: after its first read every frame is skipped.
  auto r = t.call("stop_realtime");
  EXPECT_EQ(r->value(), Json(nullptr)) << "stopping without a loop does nothing";
  EXPECT_FALSE(t.realtime.running);

  auto polls_of_one = [&] {
    int n = 0;
    for (const auto& e : t.shell.events())
      if (e.event == "ol://realtime-stats" && e.payload["poll"] == 1) ++n;
    return n;
  };
  auto wait_for = [&](int n) {
    for (int i = 0; i < 1000 && polls_of_one() < n; ++i) std::this_thread::sleep_for(2ms);
    return polls_of_one() >= n;
  };
  t.call("start_realtime", Json{{"fx", 0}, {"fy", 0}, {"fw", 1}, {"fh", 1}});
  ASSERT_TRUE(wait_for(1));
  auto first = t.realtime.running;
  t.call("start_realtime", Json{{"fx", 0}, {"fy", 0}, {"fw", 1}, {"fh", 1}});
  EXPECT_FALSE(first->load()) << "the first loop is told to stop";
  ASSERT_TRUE(wait_for(2)) << "the second loop counts from zero";
  auto second = t.realtime.running;
  ASSERT_TRUE(second);
  t.call("stop_realtime");
  EXPECT_FALSE(second->load());
  EXPECT_FALSE(t.realtime.running);
  EXPECT_TRUE(t.realtime.wait_loops_ended(5s));
  size_t after = t.shell.events().size();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(t.shell.events().size(), after) << "no loop runs any more";
  EXPECT_EQ(polls_of_one(), 2);
}

}  // namespace
}  // namespace orlu
