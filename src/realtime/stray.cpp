#include "realtime/stray.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "util/text.hpp"

namespace orlu {

namespace {

// A stray piece is at most this many glyphs: a frame's edge or a sprite's outline is read as
// one or two, a word of the text has more, or stands with the others.
constexpr size_t kStrayGlyphs = 2;
// Apart from the rest by more than this many times the line's glyph height: the box's frame
// and a sprite beside it stand well clear of the text, words of a line do not.
constexpr double kApartHeights = 1.2;
// Taller or shorter than the other words' median by this factor: more than a lone "a" beside
// words with ascenders is.
constexpr double kHeightFactor = 2.2;
// Shorter than the shortest of the others by this factor: the recognizer boxes whole glyphs of
// a short line at twice the row's height ("좋애!", its first glyph boxed at the row's), a
// fleck is smaller still.
constexpr double kShortFactor = 3.0;
// A word of the others whose box is smaller than this share of the word judged, across a
// glyph and in height, was boxed round a piece of a glyph: it is no measure.
constexpr double kCrumbShare = 0.25;
// And taller than the tallest of the line's other words by this factor.
constexpr double kTallerThanAll = 1.3;

size_t glyphs(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 && c > ' ' ? 1 : 0;
  return n;
}

// Marks are as small as they are: only a word with a letter or digit is judged by its height.
bool has_letter(const std::string& s) {
  int32_t pos = 0;
  const auto n = static_cast<int32_t>(s.size());
  while (pos < n) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, n, c);
    if (c >= 0 && u_isalnum(c)) return true;
  }
  return false;
}

// The glyph height of words [from, to): their median, marks left out.
double median_height(const std::vector<OcrWord>& words, size_t from, size_t to) {
  std::vector<double> h;
  for (size_t i = from; i < to; ++i)
    if (has_letter(words[i].text)) h.push_back(words[i].bbox.h);
  if (h.empty()) return 0;
  std::nth_element(h.begin(), h.begin() + h.size() / 2, h.end());
  return h[h.size() / 2];
}

// The smallest and the largest glyph height of words [from, to), marks left out; 0 for both
// when there is none.
std::pair<double, double> letter_heights(const std::vector<OcrWord>& words, size_t from, size_t to) {
  double least = 0, most = 0;
  for (size_t i = from; i < to; ++i) {
    if (!has_letter(words[i].text)) continue;
    least = least == 0 ? words[i].bbox.h : std::min(least, words[i].bbox.h);
    most = std::max(most, words[i].bbox.h);
  }
  return {least, most};
}

// Word `i` of the line (the first or the last) looks stray beside the others [from, to).
bool stray(const std::vector<OcrWord>& words, size_t i, size_t from, size_t to, int32_t width, int32_t height) {
  const OcrWord& w = words[i];
  if (glyphs(w.text) > kStrayGlyphs || to - from < 2) return false;
  const double px = static_cast<double>(width), py = static_cast<double>(height);
  const bool first = i == from;
  const double h = w.bbox.h * py;
  // The others it is measured against, without the boxes the recognizer drew round a glyph
  // of theirs at a fraction of its size ("好" boxed a fifth as tall and wide as the "挺" before
  // it): beside those every real glyph would look apart and far too tall. The word at the
  // line's other end is known by its place among them, as it may be stray itself.
  std::vector<OcrWord> others;
  size_t other_end = 0;  // its index in `others`, or others.size() when it is left out
  const size_t far_end = first ? to - 1 : from;
  bool far_kept = false;
  for (size_t k = from; k < to; ++k) {
    if (k == i) continue;
    const OcrWord& o = words[k];
    const double per_glyph = o.bbox.w * px / static_cast<double>(std::max<size_t>(1, glyphs(o.text)));
    if (per_glyph < kCrumbShare * h && o.bbox.h * py < kCrumbShare * h) continue;
    if (k == far_end) {
      other_end = others.size();
      far_kept = true;
    }
    others.push_back(o);
  }
  if (others.empty()) return false;
  const OcrWord& next = first ? others.front() : others.back();
  const double glyph = median_height(others, 0, others.size()) * py;
  if (glyph <= 0) return false;
  const double gap = first ? (next.bbox.x - w.bbox.x - w.bbox.w) * px : (w.bbox.x - next.bbox.x - next.bbox.w) * px;
  if (gap > kApartHeights * glyph) return true;
  // Far shorter than the shortest of the others: the recognizer boxes some glyphs of a line
  // (kana, marks) twice as tall as the row, which would make a real word look short.
  const double least = letter_heights(others, 0, others.size()).first * py;
  // Nor is a word as tall as some word inside the line: the recognizer boxes a few glyphs of a
  // Korean or Japanese line, its last word among them ("들."), at twice the row's height.
  const bool inner = far_kept && others.size() >= 2;
  double tallest = 0;
  for (size_t k = 0; k < others.size(); ++k)
    if ((!inner || k != other_end) && has_letter(others[k].text)) tallest = std::max(tallest, others[k].bbox.h * py);
  const bool tall = h > kHeightFactor * glyph && h > kTallerThanAll * tallest;
  return has_letter(w.text) && (tall || h * kShortFactor < least);
}

Rect union_of(const std::vector<OcrWord>& words) {
  double l = words.front().bbox.x, t = words.front().bbox.y, r = l + words.front().bbox.w, b = t + words.front().bbox.h;
  for (const OcrWord& w : words) {
    l = std::min(l, w.bbox.x);
    t = std::min(t, w.bbox.y);
    r = std::max(r, w.bbox.x + w.bbox.w);
    b = std::max(b, w.bbox.y + w.bbox.h);
  }
  return Rect{l, t, r - l, b - t};
}

// Marks that end a sentence: a line ending with one may be followed by anything.
bool ends_sentence(const std::string& text) {
  static const char* const kEnds[] = {"。", "！", "？", "．", ".", "!", "?", "…"};
  return std::any_of(std::begin(kEnds), std::end(kEnds), [&](const char* e) { return text.ends_with(e); });
}

// A wrapped row starts at most this many glyph heights below the top of the row before (a
// line's spacing, with room for the recognizer's boxes), and its first glyph at most this
// many from that row's left margin.
constexpr double kRowPitch = 2.5;
constexpr double kMarginShift = 1.0;
// A wrapped row's glyphs are as tall as the row above's, within this factor of the shortest
// and the tallest of them.
constexpr double kRowHeightFactor = 2.0;

// A line's glyph heights in pixels: the smallest and the largest of its words', or its box's
// height for both. The recognizer boxes some glyphs (kana, marks) twice as tall as the row.
std::pair<double, double> glyph_heights(const OcrLine& line, double py) {
  auto [least, most] = letter_heights(line.words, 0, line.words.size());
  if (least <= 0) least = most = line.bbox.h;
  return {least * py, most * py};
}

}  // namespace

bool join_wrapped_tails(std::vector<OcrLine>& lines, int32_t width, int32_t height, const std::string& joiner) {
  bool joined = false;
  const double px = static_cast<double>(width), py = static_cast<double>(height);
  for (size_t i = 1; i < lines.size();) {
    OcrLine& above = lines[i - 1];
    const OcrLine& tail = lines[i];
    const std::string before = text::trim(above.text), after = text::trim(tail.text);
    const auto [h, tallest] = glyph_heights(above, py);
    const double th = glyph_heights(tail, py).first;
    const double below = (tail.bbox.y - above.bbox.y) * py;
    const double shift = std::abs(tail.bbox.x - above.bbox.x) * px;
    const bool wraps = !before.empty() && !after.empty() && glyphs(after) <= kStrayGlyphs &&
                       glyphs(before) > kStrayGlyphs && !ends_sentence(before) && h > 0 && below >= 0.5 * h &&
                       below <= kRowPitch * h && shift <= kMarginShift * h && th <= kRowHeightFactor * tallest &&
                       th * kRowHeightFactor >= h;
    if (!wraps) {
      ++i;
      continue;
    }
    above.text = before + joiner + after;
    above.words.insert(above.words.end(), tail.words.begin(), tail.words.end());
    const double r = std::max(above.bbox.x + above.bbox.w, tail.bbox.x + tail.bbox.w);
    const double b = std::max(above.bbox.y + above.bbox.h, tail.bbox.y + tail.bbox.h);
    above.bbox.x = std::min(above.bbox.x, tail.bbox.x);
    above.bbox.w = r - above.bbox.x;
    above.bbox.h = b - above.bbox.y;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    joined = true;
    ++i;  // the joined line spans two rows now: no measure for the next
  }
  return joined;
}

bool drop_stray_edge_words(std::vector<OcrLine>& lines, int32_t width, int32_t height) {
  bool dropped = false;
  for (OcrLine& line : lines) {
    auto& words = line.words;
    // Words in reading order along the line, left to right.
    std::stable_sort(words.begin(), words.end(),
                     [](const OcrWord& a, const OcrWord& b) { return a.bbox.x < b.bbox.x; });
    bool changed = true, took = false;
    while (changed && words.size() >= 2) {
      changed = false;
      std::string text = text::trim(line.text);
      if (stray(words, 0, 0, words.size(), width, height) && text.starts_with(words.front().text)) {
        line.text = text::trim(text.substr(words.front().text.size()));
        words.erase(words.begin());
        changed = took = true;
      } else if (words.size() >= 2 && stray(words, words.size() - 1, 0, words.size(), width, height) &&
                 text.ends_with(words.back().text)) {
        line.text = text::trim(text.substr(0, text.size() - words.back().text.size()));
        words.pop_back();
        changed = took = true;
      }
    }
    if (took) line.bbox = union_of(words);
    dropped = dropped || took;
  }
  return dropped;
}

}  // namespace orlu
