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
      // A first word boxed at its glyphs' height beside kana the recognizer boxed twice as tall.
      {line_of("彼女に尋ねるんだ!", {{"彼女", 69, 188, 22},
                                     {"に", 124, 18, 51},
                                     {"尋ね", 141, 48, 22},
                                     {"る", 188, 18, 51},
                                     {"ん", 205, 18, 51},
                                     {"だ", 222, 18, 51},
                                     {"!", 247, 14, 51}})},
      // A last word boxed twice as tall as the row, as a few glyphs inside the line are too.
      {line_of("속으로 많은 생각을 했다..꼬리에 질문들.", {{"속", 208, 18},
                                                           {"으로", 226, 26, 45},
                                                           {"많은", 259, 30},
                                                           {"생각을", 295, 40},
                                                           {"했다", 346, 25},
                                                           {"..", 373, 13, 45},
                                                           {"꼬리에", 387, 45},
                                                           {"질문", 525, 33},
                                                           {"들.", 557, 18, 45}})},
      // A first glyph boxed at the row's height beside the rest boxed twice as tall.
      {line_of("좋애!", {{"좋", 208, 36, 22}, {"애", 226, 15, 49}, {"!", 240, 6, 49}})},
      // The glyphs after the first boxed at a fifth of their size.
      {line_of("挺好……", {{"挺", 265, 34, 22}, {"好", 309, 4, 4}, {"……", 317, 32, 4}})},
      // Text the words do not end with is left as the recognizer put it.
      {line_of("Hello there", {{"Hello", 268, 60}, {"X", 900, 10}})},
  };
  for (auto lines : keep) {
    const std::string before = lines[0].text;
    EXPECT_FALSE(drop_stray_edge_words(lines, 1000, 100)) << before;
    EXPECT_EQ(lines[0].text, before);
  }
}

// A row of a 1000 x 200 picture: its text, left, top, width and height in pixels.
OcrLine row(const std::string& text, double x, double y, double w, double h = 30) {
  OcrLine l;
  l.text = text;
  l.bbox = Rect{x / 1000, y / 200, w / 1000, h / 200};
  l.words.push_back(OcrWord{text, l.bbox});
  return l;
}

TEST(WrappedTails, TheLastGlyphsOfALineWrappedOntoARowOfTheirOwnJoinIt) {
  struct Case {
    const char* name;
    std::vector<OcrLine> lines;
    std::string joiner;
    std::vector<std::string> texts;
  };
  const std::string ja = "君が絵を書くのが好きなことは知ってるか";
  std::vector<Case> cases{
      {"a Japanese line's last two glyphs", {row(ja, 40, 40, 600), row("ら。", 40, 76, 40)}, "", {ja + "ら。"}},
      {"an English line's last word, with a blank",
       {row("I knew it all", 40, 40, 300), row("up", 42, 78, 30)},
       " ",
       {"I knew it all up"}},
      {"a name box above stays apart",
       {row("僕", 40, 0, 30), row(ja, 40, 40, 600), row("ら。", 40, 76, 40)},
       "",
       {"僕", ja + "ら。"}},
      {"after a sentence end, a glyph under the line is not its tail",
       {row("そこに彼女がいた。", 40, 40, 300), row("中", 40, 76, 30)},
       "",
       {"そこに彼女がいた。", "中"}},
      {"a glyph away from the left margin is not a tail",
       {row(ja, 40, 40, 600), row("中", 700, 76, 30)},
       "",
       {ja, "中"}},
      {"a row far under the line is not a tail", {row(ja, 40, 40, 600), row("Qセ", 40, 150, 40)}, "", {ja, "Qセ"}},
      {"a row of small glyphs is not a tail", {row(ja, 40, 40, 600), row("Q", 40, 76, 40, 12)}, "", {ja, "Q"}},
      {"a row boxed taller than its glyphs by a few of them",
       {[&] {
          OcrLine l = row(ja, 40, 40, 600, 60);
          l.words = {OcrWord{"君なら", {40.0 / 1000, 40.0 / 200, 0.05, 30.0 / 200}},
                     OcrWord{"手伝え", {95.0 / 1000, 40.0 / 200, 0.05, 30.0 / 200}},
                     OcrWord{"るか", {150.0 / 1000, 40.0 / 200, 0.05, 60.0 / 200}}};
          return l;
        }(),
        row("ら。", 40, 76, 40)},
       "",
       {ja + "ら。"}},
      {"a longer row is the text's own", {row(ja, 40, 40, 600), row("らね。", 40, 76, 60)}, "", {ja, "らね。"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = c.lines.size();
    const bool joined = join_wrapped_tails(c.lines, 1000, 200, c.joiner);
    std::vector<std::string> texts;
    for (const OcrLine& l : c.lines) texts.push_back(l.text);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(joined, c.lines.size() < before);
  }
}

}  // namespace
}  // namespace orlu
