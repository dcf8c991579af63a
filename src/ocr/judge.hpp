#pragma once
// The judgement of what a recognizer read: whether its characters are ones the language
// writes, how much evidence each line and each whole reading holds, and which lines of
// several readings of one picture make up the answer. Plain functions over words, boxes and
// confidences, whatever recognizer gave them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ocr_engine.hpp"

namespace orlu::judge {

struct Word {
  std::string text;
  float confidence = 0;                            // 0 to 100
  float least = 0;                                 // of its characters, 0 to 100
  float left = 0, top = 0, right = 0, bottom = 0;  // pixels of the bitmap given
};

struct Line {
  std::string text;
  std::vector<Word> words;
  double score = 0;  // see `weigh`
  int letters = 0;   // characters that are more than punctuation
  int strays = 0;    // characters the language does not write
  float top = 0, bottom = 0;
};

struct Reading {
  std::vector<Line> lines;
  double score = 0;
  double confidence = 0;  // of all words, weighted by their characters
  bool failed = false;
  bool plain = false;  // the recognizer's own reading of the picture as given
};

// Which characters a language's text is written in, beyond digits and common punctuation.
enum class Script { Latin, Japanese, Korean, Chinese, Thai };
Script script_of(const std::string& tag);

// The text height the recognizers read best, in pixels of the characters' dark components:
// whole characters for CJK, the letters' bodies for alphabets.
int target_text_height(Script script);

std::vector<char32_t> code_points(const std::string& s);

// What a recognizer saw in a picture that was `scale` times the bitmap's size with `margin`
// pixels laid around it, in the bitmap's pixels: boxes widened outwards to whole pixels and
// kept inside the bitmap.
Reading reading_from(const std::vector<platform::SeenLine>& seen, double scale, int32_t bitmap_width,
                     int32_t bitmap_height, int margin = 0);

// Whether a character is one a game's text in that language shows.
bool plausible(char32_t c, Script script);
// Whether a character is more than punctuation.
bool letter(char32_t c);

// Sets the evidence of each line of the reading and of the whole.
void weigh(Reading& r, Script script);

// Drops unsure words well away from the rest of a line, at either end.
void without_stray_ends(Line& line);

// A line without its last or first word, in its words and its text.
void without_last_word(Line& line);
void without_first_word(Line& line);

// Drops what the recognizer read beside the column of text: see judge.cpp.
void within_text_column(Reading& r);

// Whether two lines lie over each other in height.
bool overlap(const Line& a, const Line& b);

// A reading's kept lines, best first, each where no better one of them lies.
std::vector<Line*> by_evidence(Reading& r);

// Whether a line is text rather than what the recognizer made of the background.
bool kept(const Line& line);
int characters(const Line& line);
// Of the line's words, weighted by their characters; 0 for a line without any.
double confidence(const Line& line);

// Whether a line is read surely enough that no answer may leave it out.
bool sure(const Line& line);

// Whether two lines are readings of one line of text: the same characters for the most part.
bool same_text(const Line& a, const Line& b);

// Of the lines read alone in the rows of `answer[at]` (an unsure line between sure ones), the
// one to take its place: a reading of that line, not of one beside it, and far surer.
Line* in_place_of(const std::vector<Line>& answer, size_t at, std::vector<Line>& alone);

// Of lines lying over each other in one row of the picture, only the surest.
void without_lines_over_each_other(std::vector<Line>& lines);

// Of lines with the same text, only the surest, where the first of them was.
void without_repeats(std::vector<Line>& lines);

// The answer from several readings of one picture, weighed: see judge.cpp.
Reading combined(std::vector<Reading> readings);

// Runs of rows of a picture `scale` times the bitmap's size.
struct Rows {
  int top = 0, bottom = 0;  // bottom excluded
};
// The runs of at least `least` marked rows that do not lie mostly within the lines read, in
// that picture's rows.
std::vector<Rows> unread_bands(const std::vector<Line>& lines, const std::vector<bool>& marked, double scale,
                               int least);

// A capital I standing alone that the recognizer read as a bar, made an I again.
void with_bars_as_i(Line& line);

// Japanese and Chinese text without the blanks the recognizer reads beside full-width marks.
std::string without_mark_margins(const std::string& text);

// Japanese text with a middle dot that ends a sentence made the full stop it was read for.
std::string with_full_stops(const std::string& text);

// Whether a line the Latin recognizer read is surely a word of Latin letters: a name or
// title in Latin letters among text of another script.
bool surely_latin(const Line& line);

// The answer of a language's own recognizer with what the Latin one read surely in the same
// picture where that found nothing or only what it is unsure of: see judge.cpp.
void with_latin_lines(std::vector<Line>& answer, std::vector<Line> latin);

// The engine's answer of a reading: its lines in order, the text their lines joined.
platform::EngineResult answer(const Reading& reading);

}  // namespace orlu::judge
