#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "realtime/stray.hpp"

namespace orlu {
namespace {

// A line of a 1000 x 100 picture from words given as text, left and width in pixels, all of
// glyph height 20 at y 40 unless given.
struct W {
  std::string text;
  double x, w, h = 20;
};
OcrLine line_of(const std::string& text, const std::vector<W>& words) {
  OcrLine l;
  l.text = text;
  for (const W& w : words)
    l.words.push_back(OcrWord{w.text, Rect{w.x / 1000, (50 - w.h / 2) / 100, w.w / 1000, w.h / 100}});
  return l;
}

TEST(StrayEdgeWords, GlyphsReadBesideTheLineFromTheFrameOrASpriteAreTakenOff) {
  struct Case {
    const char* name;
    OcrLine line;
    std::string kept;
  };
  std::vector<Case> cases{
      {"a frame's edge far left of the line",
       line_of("昌 ーーそれはある人に…", {{"昌", 4, 18}, {"ーーそれはある人に…", 268, 200}}), "ーーそれはある人に…"},
      {"a sprite's glyphs far right of it",
       line_of("と大学から出ると、… 3中", {{"と大学から出ると、…", 268, 200}, {"3中", 900, 30}}),
       "と大学から出ると、…"},
      {"a glyph as tall as a sprite against it",
       line_of("パえっと……君は……", {{"パ", 250, 16, 60}, {"えっと……君は……", 268, 200}}), "えっと……君は……"},
      {"both ends, one after the other",
       line_of("| Hello there. |", {{"|", 2, 4}, {"Hello", 268, 60}, {"there.", 336, 70}, {"|", 996, 3}}),
       "Hello there."},
  };
  for (Case& c : cases) {
    std::vector<OcrLine> lines{c.line};
    EXPECT_TRUE(drop_stray_edge_words(lines, 1000, 100)) << c.name;
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].text, c.kept) << c.name;
    EXPECT_GE(lines[0].bbox.x, 0.25) << c.name << ": the box is the words kept";
  }
}

TEST(StrayEdgeWords, TheLinesOwnWordsStay) {
  std::vector<std::vector<OcrLine>> keep{
      // Words spaced as words are, a lone small "a" beside words with ascenders, and marks.
      {line_of("a dog, I think.",
               {{"a", 268, 10, 10}, {"dog,", 284, 40, 22}, {"I", 330, 6, 20}, {"think.", 342, 60, 22}})},
      {line_of("君は……", {{"君は", 268, 40}, {"……", 310, 40, 4}})},
      // One word alone is the line.
      {line_of("うん", {{"うん", 600, 40}})},
      // Text the words do not end with is left as the recognizer put it.
      {line_of("Hello there", {{"Hello", 268, 60}, {"X", 900, 10}})},
  };
  for (auto lines : keep) {
    const std::string before = lines[0].text;
    EXPECT_FALSE(drop_stray_edge_words(lines, 1000, 100)) << before;
    EXPECT_EQ(lines[0].text, before);
  }
}

}  // namespace
}  // namespace orlu
