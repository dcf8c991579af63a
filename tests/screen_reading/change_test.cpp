#include <gtest/gtest.h>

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
  // The first blink is read once; the read shows the text unchanged, so the mark's blinking
  // is not read again.
  EXPECT_EQ(reads, (std::vector<bool>{true, false, false, false, false, false}));

  // A glyph typed while the mark is learnt is still seen.
  s.lines[1].push_back(60);
  EXPECT_TRUE(offer(d, s, "done more"));
  // The text moved on: what was learnt no longer holds (text may come where the mark was).
  s.mark = !s.mark;
  EXPECT_TRUE(offer(d, s, "done more"));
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

}  // namespace
}  // namespace orlu
