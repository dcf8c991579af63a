#include <gtest/gtest.h>

#include <chrono>

#include "realtime/change.hpp"
#include "text_frames.hpp"

namespace orlu {
namespace {

using test::BoxScene;
using test::paint;
using test::typed;

// Offers `scene` to the detector; when it wants a read, "reads" `text` back.
bool offer(ChangeDetector& d, const BoxScene& scene, const std::string& text) {
  bool read = d.wants_read(paint(scene));
  if (read) d.read(&text);
  return read;
}

TEST(ChangeDetector, SeesEveryTypedGlyphOverStillAndMovingScenery) {
  for (bool animated : {false, true}) {
    ChangeDetector d;
    BoxScene s;
    s.animated = animated;
    s.lines = {typed(1, 1)};
    ASSERT_TRUE(offer(d, s, "a")) << "the first frame is always read";
    // Two lines typed one glyph at a time, the last one a small full stop; the scenery
    // moves between any two frames.
    std::string text = "a";
    for (int n = 2; n <= 12; ++n) {
      s.phase += 0.4;
      s.lines = {typed(1, 12), typed(20, n)};
      if (n == 12) s.lines[1].back() = 0;
      text += "b";
      EXPECT_TRUE(offer(d, s, text)) << "glyph " << n << (animated ? " over moving scenery" : "");
    }
  }
}

TEST(ChangeDetector, SeesANewLineOfTheSameLength) {
  ChangeDetector d;
  BoxScene s;
  s.animated = true;
  s.lines = {typed(1, 10), typed(11, 10)};
  ASSERT_TRUE(offer(d, s, "first"));
  s.phase += 0.3;
  s.lines = {typed(31, 10), typed(41, 10)};
  EXPECT_TRUE(offer(d, s, "second"));
  // Only one glyph differs, in the middle of the first line.
  s.phase += 0.3;
  s.lines[0][4] = 77;
  EXPECT_TRUE(offer(d, s, "third"));
}

TEST(ChangeDetector, DoesNotReadAStillBoxOverMovingScenery) {
  for (double alpha : {0.78, 0.6}) {
    ChangeDetector d;
    BoxScene s;
    s.animated = true;
    s.box_alpha = alpha;
    s.lines = {typed(1, 12), typed(20, 9)};
    ASSERT_TRUE(offer(d, s, "line"));
    int reads = 0;
    for (int i = 1; i <= 40; ++i) {
      s.phase = i * 0.35;
      reads += offer(d, s, "line");
    }
    EXPECT_EQ(reads, 0) << "box alpha " << alpha;
  }
}

TEST(ChangeDetector, LearnsABlinkingMarkOutsideTheTextAndForgetsItWhenTheTextMoves) {
  ChangeDetector d;
  BoxScene s;
  s.animated = true;
  s.lines = {typed(1, 12), typed(20, 8)};
  ASSERT_TRUE(offer(d, s, "done"));
  std::vector<bool> reads;
  for (int i = 1; i <= 6; ++i) {
    s.phase = i * 0.5;
    s.mark = i % 2 == 1;
    reads.push_back(offer(d, s, "done"));
  }
  // The mark is read on and off; once it has come back to a look it had before, twice, while
  // the text stayed the same, its blinking is not read again.
  EXPECT_EQ(reads, (std::vector<bool>{true, true, false, false, false, false}));

  // A glyph typed while the mark is learnt is still seen.
  s.lines[1].push_back(60);
  EXPECT_TRUE(offer(d, s, "done more"));
  // The text moved on: what was learnt no longer holds (text may come where the mark was).
  s.mark = !s.mark;
  EXPECT_TRUE(offer(d, s, "done more"));
}

// The detector as the loop drives it: a frame every 400 ms, each frame read giving `text`.
struct Polls {
  ChangeDetector d;
  ChangeDetector::Clock::time_point t{};
  bool operator()(const BoxScene& s, const std::string& text) {
    t += std::chrono::milliseconds(400);
    bool read = d.wants_read(paint(s), t);
    if (read) d.read(&text);
    return read;
  }
};

// Scenes that never settle, each watched for a while as the loop would (a frame every 400 ms,
// every read giving the same text), then a new entry: it must be read within two polls. A
// detector that learns every restless tile as noise goes blind in all but the last.
TEST(ChangeDetector, NeverGoesBlindToANewEntry) {
  struct Case {
    const char* name;
    void (*setup)(BoxScene&);
    void (*frame)(BoxScene&, int);  // the scene at poll i before the new entry
  };
  const Case cases[] = {
      {"hard stripes scrolling behind an opaque box", [](BoxScene& s) { s.stripe = 9, s.box_alpha = 0.78; },
       [](BoxScene& s, int i) { s.phase = i; }},
      {"hard stripes scrolling behind a see-through box", [](BoxScene& s) { s.stripe = 6, s.box_alpha = 0.6; },
       [](BoxScene& s, int i) { s.phase = i * 1.5; }},
      {"particles falling in front", [](BoxScene& s) { s.particles = 14, s.animated = true; },
       [](BoxScene& s, int i) { s.phase = i; }},
      {"a blinking mark", [](BoxScene& s) { s.animated = true; },
       [](BoxScene& s, int i) { s.phase = i * 0.3, s.mark = i % 2 == 0; }},
      {"text typed one glyph a poll", [](BoxScene&) {},
       [](BoxScene& s, int i) {
         s.lines = {typed(1, std::min(1 + i, 14)), typed(30, std::max(0, i - 13))};
       }},
  };
  for (const Case& c : cases) {
    Polls poll;
    BoxScene s;
    s.lines = {typed(1, 14), typed(30, 10)};
    c.setup(s);
    auto text_of = [](const BoxScene& scene) {
      std::string out;
      for (const auto& line : scene.lines) out += std::to_string(line.size()) + ";";
      return out;
    };
    // Half a minute of the scene, read or not as the detector likes.
    for (int i = 0; i < 75; ++i) {
      c.frame(s, i);
      poll(s, text_of(s));
    }
    EXPECT_LE(poll.d.noise_tiles(), 120u / kNoiseShare) << c.name;
    // A new entry of one short line, while the scene goes on moving.
    const std::vector<std::vector<int>> entry = {typed(60, 3)};
    bool seen = false;
    for (int i = 75; i < 77 && !seen; ++i) {
      c.frame(s, i);
      s.lines = entry;
      seen = poll(s, "new");
    }
    EXPECT_TRUE(seen) << c.name;
  }
}

TEST(ChangeDetector, TextTypedWhereNoiseWasIsReadWithinTwoSeconds) {
  Polls poll;
  BoxScene s;
  s.lines = {typed(1, 12)};
  for (int i = 0; i < 6; ++i) {
    s.mark = i % 2 == 1;
    poll(s, "line");
  }
  ASSERT_GT(poll.d.noise_tiles(), 0u) << "the mark was learnt";
  // The mark stops blinking and stays lit: a change inside learnt tiles only, so it is
  // suppressed, but not for long.
  ASSERT_TRUE(s.mark);
  int polls = 1;
  while (!poll(s, "line") && polls < 10) ++polls;
  EXPECT_GE(polls, 2);
  EXPECT_LE(polls * 400, 2400);

  // Learnt noise lapses: a tile that flipped once is not noise forever.
  poll.t += kNoiseLifetime;
  s.mark = !s.mark;
  EXPECT_TRUE(poll(s, "line"));
}

TEST(ChangeDetector, AFailedReadTeachesNothing) {
  ChangeDetector d;
  BoxScene s;
  s.lines = {typed(1, 6)};
  ASSERT_TRUE(d.wants_read(paint(s)));
  d.read(nullptr);
  s.mark = true;
  ASSERT_TRUE(d.wants_read(paint(s)));
  d.read(nullptr);
  s.mark = false;
  EXPECT_TRUE(d.wants_read(paint(s))) << "no text was known to stay the same";
}

// The inside of a scene's box, as a player marks a dialogue box: the box's own edges over
// moving scenery left out.
CapturedImage inside_box(const CapturedImage& frame) {
  constexpr int32_t kMargin = 5;
  CapturedImage out;
  out.width = out.w = frame.width - 2 * kMargin;
  out.height = out.h = frame.height - 2 * kMargin;
  for (int32_t y = kMargin; y < frame.height - kMargin; ++y) {
    auto row = frame.data.begin() + (static_cast<size_t>(y) * frame.width + kMargin) * 4;
    out.data.insert(out.data.end(), row, row + static_cast<size_t>(out.width) * 4);
  }
  return out;
}

// The steady strokes over three frames: still text stays still in them whatever moves around
// it, and a glyph typed shows in them by its second frame.
TEST(SteadyStrokes, HoldStillTextWhateverMovesAndSeeAGlyphTyped) {
  struct Case {
    const char* name;
    void (*setup)(BoxScene&);
  };
  const Case cases[] = {
      {"a still box", [](BoxScene&) {}},
      {"soft scenery moving behind a see-through box", [](BoxScene& s) { s.animated = true; }},
      {"hard stripes scrolling behind a see-through box", [](BoxScene& s) { s.stripe = 6, s.box_alpha = 0.6; }},
      {"particles falling in front", [](BoxScene& s) { s.particles = 14, s.animated = true; }},
  };
  for (const Case& c : cases) {
    SteadyStrokes steady;
    BoxScene s;
    s.lines = {typed(1, 12), typed(20, 6)};
    c.setup(s);
    int phase = 0;
    auto next_frame = [&] {
      s.phase = ++phase;
      steady.add(frame_edges(inside_box(paint(s))));
    };
    for (int i = 0; i < 3; ++i) next_frame();
    ASSERT_TRUE(steady.ready()) << c.name;
    const FrameEdges held = steady.strokes();
    int moved = 0;
    for (int i = 0; i < 12; ++i) {
      next_frame();
      moved += steady.moved();
      EXPECT_FALSE(stroke_change(held, steady.strokes(), kSteadyNoiseFloor).any()) << c.name << ", frame " << i;
    }
    EXPECT_EQ(moved, 0) << c.name;

    // One glyph more.
    s.lines[1].push_back(40);
    next_frame();
    next_frame();
    EXPECT_TRUE(steady.moved()) << c.name;
    StrokeChange typed_one = stroke_change(held, steady.strokes(), kSteadyNoiseFloor);
    EXPECT_TRUE(typed_one.came && !typed_one.went) << c.name;
    next_frame();
    EXPECT_FALSE(steady.moved()) << c.name << ": the line stopped";

    // The box cleared: only strokes that went.
    s.lines.clear();
    next_frame();
    next_frame();
    EXPECT_TRUE(stroke_change(held, steady.strokes(), kSteadyNoiseFloor).went) << c.name << ": cleared";
  }
}

// The game's button row under the text is learnt from the text typed and cleared above it;
// nothing that belongs to the text is: not a name box that stays while one speaker talks, not
// a line's finished row while the row under it is typed, not still text under falling flakes.
TEST(StillRows, LearnTheButtonsUnderTheTextAndNothingOfTheText) {
  struct Step {
    std::vector<std::vector<int>> lines;
    int frames;  // shown for this many frames
  };
  // A line typed two glyphs at a time on the row given, under an optional name.
  auto typing = [](int first, int row, std::vector<int> name) {
    std::vector<Step> out;
    for (int n = 2; n <= 12; n += 2) {
      Step st{{}, 2};
      if (!name.empty()) st.lines.push_back(name);
      while (static_cast<int>(st.lines.size()) < row) st.lines.push_back(typed(1, 12));
      st.lines.push_back(typed(first, n));
      out.push_back(st);
    }
    out.push_back(Step{out.back().lines, 8});
    return out;
  };
  auto join = [](std::vector<std::vector<Step>> parts) {
    std::vector<Step> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // The line's finished rows held while what lies above them takes another look, frame
  // after frame (a sprite over the box, a name box that changes).
  auto changing_above = [] {
    std::vector<Step> out;
    for (int look = 0; look < 6; ++look) out.push_back(Step{{typed(70 + 5 * look, 5), typed(20, 12)}, 2});
    return out;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> buttons;
    bool animated = false;
    int particles = 0;
    bool buttons_learnt;
  };
  const std::vector<int> name{50, 51, 52};
  const Case cases[] = {
      {"buttons under a line typed", typing(1, 0, {}), {60, 61, 62, 63, 64}, false, 0, true},
      {"buttons under one line after another",
       join({typing(1, 0, {}), typing(20, 0, {})}),
       {60, 61, 62},
       false,
       0,
       true},
      {"a name box over three lines of one speaker",
       join({typing(1, 1, name), typing(20, 1, name), typing(30, 1, name)}),
       {},
       false,
       0,
       false},
      {"a finished row over the row typed under it", typing(20, 1, {}), {}, false, 0, false},
      {"a line held under falling flakes", typing(1, 0, {}), {}, true, 14, false},
      {"a finished row under a picture that changes above it", changing_above(), {}, false, 0, false},
  };
  for (const Case& c : cases) {
    SteadyStrokes steady;
    StillRows rows;
    BoxScene s;
    s.buttons = c.buttons;
    s.animated = c.animated;
    s.particles = c.particles;
    int phase = 0;
    for (const Step& st : c.steps)
      for (int f = 0; f < st.frames; ++f) {
        s.lines = st.lines;
        s.phase = ++phase;
        steady.add(frame_edges(paint(s)));
        if (steady.ready()) rows.add(steady.strokes());
      }
    // The text rows lie from y 8 to 52 (two rows of 20 px glyphs, 4 px apart), the buttons
    // along the box's bottom edge from y 78 to 90.
    bool text = false, buttons = false;
    for (auto [top, bottom] : rows.rows()) {
      text = text || (top < 54 && bottom > 8);
      buttons = buttons || (top < 90 && bottom > 78);
    }
    EXPECT_FALSE(text) << c.name;
    EXPECT_EQ(buttons, c.buttons_learnt) << c.name;

    if (!c.buttons_learnt) continue;
    CapturedImage picture = paint(s);
    const CapturedImage before = picture;
    EXPECT_TRUE(rows.paint_over(picture)) << c.name;
    // Painted over, the button row is as the box is without it; the text rows are untouched.
    s.buttons.clear();
    const CapturedImage without = paint(s);
    const size_t row = static_cast<size_t>(s.width) * 4;
    EXPECT_TRUE(std::equal(before.data.begin(), before.data.begin() + 60 * row, picture.data.begin())) << c.name;
    if (!c.animated) {
      EXPECT_TRUE(std::equal(without.data.begin(), without.data.end(), picture.data.begin())) << c.name;
    }

    // A label that lights up is the game's to show: the row is read again.
    s.buttons = c.buttons;
    s.buttons.front() = 70;
    for (int f = 0; f < 3; ++f) {
      s.phase = ++phase;
      steady.add(frame_edges(paint(s)));
      rows.add(steady.strokes());
    }
    EXPECT_TRUE(rows.rows().empty()) << c.name;
  }
}

TEST(SteadyStrokes, StartAgainOnAFrameOfAnotherSize) {
  SteadyStrokes steady;
  BoxScene s;
  s.lines = {typed(1, 6)};
  for (int i = 0; i < 3; ++i) steady.add(frame_edges(paint(s)));
  ASSERT_TRUE(steady.ready());
  EXPECT_TRUE(steady.still());
  s.width += 16;
  steady.add(frame_edges(paint(s)));
  EXPECT_FALSE(steady.ready());
  EXPECT_FALSE(steady.still());
  EXPECT_TRUE(stroke_change(frame_edges(paint(s)), steady.strokes(), kSteadyNoiseFloor).any())
      << "no strokes of one size to compare";
}

TEST(ChangeDetector, FrameEdgesAndSizes) {
  CapturedImage flat;
  flat.width = flat.w = 40;
  flat.height = flat.h = 20;
  flat.data.assign(40 * 20 * 4, 90);
  FrameEdges e = frame_edges(flat);
  ASSERT_EQ(e.step.size(), 800u);
  EXPECT_TRUE(std::all_of(e.step.begin(), e.step.end(), [](uint8_t v) { return v == 0; }));
  EXPECT_TRUE(frame_edges(CapturedImage{}).step.empty());

  // Frames of another size differ as a whole.
  CapturedImage wider = flat;
  wider.width = wider.w = 41;
  wider.data.assign(41 * 20 * 4, 90);
  EXPECT_EQ(changed_tiles(e, frame_edges(wider)), std::vector<uint32_t>{0});
  ChangeDetector d;
  EXPECT_TRUE(d.wants_read(flat));
  d.read(nullptr);
  EXPECT_FALSE(d.wants_read(flat));
  EXPECT_TRUE(d.wants_read(wider));
}

// Where line `l` of `n` glyphs is painted in a BoxScene, as fractions of its picture.
Rect painted_line(const BoxScene& s, int l, int n) {
  return Rect{10.0 / s.width, (8.0 + l * (s.glyph + 4)) / s.height, double(n * s.glyph) / s.width,
              double(s.glyph) / s.height};
}

TEST(KeepUnchangedLines, AnUnchangedLineKeepsItsTextAndAChangedOneItsNewReading) {
  // The game's button row is the third line; the reading before read it "ROW one way".
  BoxScene before;
  before.lines = {typed(1, 8), {}, typed(30, 8)};
  struct Case {
    const char* what;
    std::vector<std::vector<int>> lines;  // what the box shows now
    int particles = 0;
    int width = 320;
    std::vector<std::string> expected;  // the texts after, of "line now" and "row now"
  };
  const Case cases[] = {
      {"a new line over the unchanged row", {typed(10, 8), {}, typed(30, 8)}, 0, 320, {"line now", "ROW one way"}},
      {"a glyph typed at the end of the row", {typed(10, 8), {}, typed(30, 9)}, 0, 320, {"line now", "row now"}},
      {"the row's last glyph gone", {typed(10, 8), {}, typed(30, 7)}, 0, 320, {"line now", "row now"}},
      {"flakes across the box", {typed(10, 8), {}, typed(30, 8)}, 40, 320, {"line now", "row now"}},
      {"a picture of another size", {typed(10, 8), {}, typed(30, 8)}, 0, 321, {"line now", "row now"}},
  };
  const std::vector<ReadLine> read_before = {{"first line", painted_line(before, 0, 8)},
                                             {"ROW one way", painted_line(before, 2, 8)}};
  for (const Case& c : cases) {
    BoxScene now = before;
    now.lines = c.lines;
    now.particles = c.particles;
    now.width = c.width;
    // The recognizer boxes each line as drawn.
    std::vector<ReadLine> read_now = {{"line now", painted_line(now, 0, int(c.lines[0].size()))},
                                      {"row now", painted_line(now, 2, int(c.lines[2].size()))}};
    bool kept = keep_unchanged_lines(paint(before), read_before, paint(now), read_now);
    EXPECT_EQ(read_now[0].text, c.expected[0]) << c.what;
    EXPECT_EQ(read_now[1].text, c.expected[1]) << c.what;
    EXPECT_EQ(kept, c.expected[1] == "ROW one way") << c.what;
  }

  // The unchanged row read another way in its box: only part of it, or in two pieces. It is
  // still the row, and a piece of it is not a line of its own.
  auto part = [&](int from, int n) {
    Rect r = painted_line(before, 2, n);
    r.x += double(from * before.glyph) / before.width;
    return r;
  };
  struct Pieces {
    const char* what;
    std::vector<ReadLine> now;
  };
  const Pieces pieces[] = {
      {"part of the row", {{"line now", painted_line(before, 0, 8)}, {"ow on", part(2, 5)}}},
      {"the row in two pieces", {{"line now", painted_line(before, 0, 8)}, {"RO", part(0, 3)}, {"e way", part(4, 4)}}},
  };
  BoxScene now = before;
  now.lines = {typed(10, 8), {}, typed(30, 8)};
  for (const Pieces& c : pieces) {
    std::vector<ReadLine> read_now = c.now;
    EXPECT_TRUE(keep_unchanged_lines(paint(before), read_before, paint(now), read_now)) << c.what;
    std::vector<std::string> texts;
    for (const ReadLine& l : read_now) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"line now", "ROW one way"})) << c.what;
  }

  // An unchanged line read as another line's place (its box elsewhere) shares nothing with it.
  std::vector<ReadLine> moved = {{"row now", painted_line(before, 1, 8)}};
  EXPECT_FALSE(keep_unchanged_lines(paint(before), read_before, paint(before), moved));
  EXPECT_EQ(moved[0].text, "row now");
  // Nothing read before: nothing to keep.
  std::vector<ReadLine> first = {{"row now", painted_line(before, 2, 8)}};
  EXPECT_FALSE(keep_unchanged_lines(CapturedImage{}, {}, paint(before), first));
}

}  // namespace
}  // namespace orlu
