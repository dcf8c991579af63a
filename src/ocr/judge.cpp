#include "ocr/judge.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

namespace orlu::judge {

Script script_of(const std::string& tag) {
  std::string lang = tag.substr(0, tag.find_first_of("-_"));
  for (auto& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lang == "ja") return Script::Japanese;
  if (lang == "ko") return Script::Korean;
  if (lang == "zh") return Script::Chinese;
  if (lang == "th") return Script::Thai;
  return Script::Latin;
}

int target_text_height(Script script) {
  if (script == Script::Japanese || script == Script::Chinese) return 38;
  if (script == Script::Korean) return 32;
  return 26;
}

std::vector<char32_t> code_points(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(n);
  }
  return out;
}

Reading reading_from(const std::vector<platform::SeenLine>& seen, double scale, int32_t bitmap_width,
                     int32_t bitmap_height, int margin) {
  Reading out;
  auto low = [&](int v, int32_t limit) {
    return static_cast<float>(std::clamp<double>(std::floor((v - margin) / scale), 0, limit));
  };
  auto high = [&](int v, int32_t limit) {
    return static_cast<float>(std::clamp<double>(std::ceil((v - margin) / scale), 0, limit));
  };
  double weighted = 0;
  size_t chars = 0;
  for (const auto& sl : seen) {
    Line line{sl.text, {}};
    for (const auto& sw : sl.words) {
      Word w{sw.text, sw.confidence, sw.least};
      w.left = low(sw.left, bitmap_width), w.top = low(sw.top, bitmap_height);
      w.right = high(sw.right, bitmap_width), w.bottom = high(sw.bottom, bitmap_height);
      size_t n = code_points(w.text).size();
      weighted += w.confidence * static_cast<double>(n);
      chars += n;
      line.words.push_back(std::move(w));
    }
    out.lines.push_back(std::move(line));
  }
  out.confidence = chars ? weighted / static_cast<double>(chars) : 0;
  return out;
}

// The runs of at least `least` marked rows (of a picture `scale` times the bitmap's size)
// that do not lie mostly within the lines read, in that picture's rows.
std::vector<Rows> unread_bands(const std::vector<Line>& lines, const std::vector<bool>& marked, double scale,
                               int least) {
  constexpr double kMostly = 0.6;
  auto read = [&](int y0, int y1) {
    int rows = 0;
    for (int y = y0; y < y1; ++y) {
      const double at = (y + 0.5) / scale;
      rows += std::any_of(lines.begin(), lines.end(),
                          [&](const Line& l) { return !l.words.empty() && at >= l.top && at <= l.bottom; });
    }
    return rows >= kMostly * (y1 - y0);
  };
  std::vector<Rows> out;
  const int height = static_cast<int>(marked.size());
  for (int y = 0, start = -1; y <= height; ++y) {
    const bool on = y < height && marked[static_cast<size_t>(y)];
    if (on && start < 0) start = y;
    if (!on && start >= 0) {
      if (y - start >= least && !read(start, y)) out.push_back(Rows{start, y});
      start = -1;
    }
  }
  return out;
}

// The recognizer reads a capital I standing alone ("I hear", "I'll") as a bar. A bar
// before a word that goes on in lower case is that I; one at the end of a line or before
// a capital is more likely a frame's edge beside a menu entry, and stays.
void with_bars_as_i(Line& line) {
  // Speech opens with a quote right before the I ("\"I heard").
  static const std::string kOpening[] = {"\"", "\u201C", "\u2018", "'", "("};
  auto fix = [](std::string& w, const std::string* next) {
    size_t at = 0;
    for (const auto& q : kOpening)
      if (w.size() > q.size() && w.compare(0, q.size(), q) == 0) at = q.size();
    const std::string_view rest = std::string_view(w).substr(at);
    const bool apostrophe = rest.rfind("|'", 0) == 0 || rest.rfind("|\u2019", 0) == 0;
    const bool alone = rest == "|" && next && !next->empty() && std::islower(static_cast<unsigned char>((*next)[0]));
    if (apostrophe || alone) w[at] = 'I';  // one byte for one
  };
  for (size_t i = 0; i < line.words.size(); ++i)
    fix(line.words[i].text, i + 1 < line.words.size() ? &line.words[i + 1].text : nullptr);
  std::vector<std::string> tokens;  // words and the blanks between them, in order
  for (size_t at = 0; at < line.text.size();) {
    const bool blank = line.text[at] == ' ';
    size_t end = at;
    while (end < line.text.size() && (line.text[end] == ' ') == blank) ++end;
    tokens.push_back(line.text.substr(at, end - at));
    at = end;
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i][0] == ' ') continue;
    const std::string* next = i + 2 < tokens.size() ? &tokens[i + 2] : nullptr;
    fix(tokens[i], next);
  }
  line.text.clear();
  for (const auto& t : tokens) line.text += t;
}

// Japanese and Chinese are written without blanks. The recognizer reads a full-width
// mark (！, ？) as its narrow form and the mark's own margin as a blank beside it; blanks
// between Latin letters or figures ("HP 120", "第7天 21:36") are the text's own.
std::string without_mark_margins(const std::string& text) {
  auto wide = [](char32_t c) { return c >= 0x2E80; };
  auto mark = [](char32_t c) { return c < 0x80 && std::ispunct(static_cast<int>(c)) != 0; };
  std::vector<std::pair<char32_t, std::string>> chars;  // each character and its bytes
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    std::string bytes = text.substr(i, n);
    chars.push_back({code_points(bytes).front(), bytes});
    i += n;
  }
  std::string out;
  for (size_t i = 0; i < chars.size();) {
    if (chars[i].first != U' ') {
      out += chars[i++].second;
      continue;
    }
    size_t end = i;
    while (end < chars.size() && chars[end].first == U' ') ++end;
    const bool inside = i > 0 && end < chars.size();
    const char32_t before = inside ? chars[i - 1].first : 0, after = inside ? chars[end].first : 0;
    const bool margin = inside && ((wide(before) && (wide(after) || mark(after))) || (mark(before) && wide(after)));
    if (!margin)
      for (size_t k = i; k < end; ++k) out += ' ';
    i = end;
  }
  return out;
}

// A full stop of a small font (a ring a few pixels wide) is read as the middle dot "・" at
// small sizes. Japanese sets that dot between the words of a foreign name, never at the end
// of a sentence: alone before a blank, a closing bracket or the line's end it is the full stop.
std::string with_full_stops(const std::string& text) {
  static const std::string kDots[] = {"\u30FB", "\uFF65"};
  static const std::u32string_view kClosing = U" )\uFF09\u300D\u300F\u3011";
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const std::string* dot = nullptr;
    for (const auto& d : kDots)
      if (text.compare(i, d.size(), d) == 0) dot = &d;
    if (!dot) {
      out += text[i++];
      continue;
    }
    const size_t next = i + dot->size();
    const auto after = code_points(text.substr(next, 4));
    const bool ends =
        next == text.size() || (!after.empty() && kClosing.find(after.front()) != std::u32string_view::npos);
    // A run of them is an ellipsis.
    const bool run = i > 0 && std::any_of(std::begin(kDots), std::end(kDots), [&](const std::string& d) {
                       return (i >= d.size() && text.compare(i - d.size(), d.size(), d) == 0) ||
                              text.compare(next, d.size(), d) == 0;
                     });
    out += ends && !run ? "\u3002" : *dot;
    i = next;
  }
  return out;
}

// Whether a character is one a game's text in that language shows. What the recognizer
// makes of sprite edges and scenery is mostly not: bars, tildes, at signs, loose jamo,
// the other CJK scripts.
bool plausible(char32_t c, Script script) {
  auto in = [c](char32_t a, char32_t b) { return c >= a && c <= b; };
  if (in('0', '9') || in('A', 'Z') || in('a', 'z')) return true;
  if (c < 0x80) return std::u32string_view(U" .,!?:;'\"()-/%+&*#…[]").find(c) != std::u32string_view::npos;
  if (in(0xFF01, 0xFF5E) || in(0x3000, 0x303F) || in(0x2010, 0x2027) || c == 0x00B7 || c == 0x30FB) return true;
  const bool han = in(0x4E00, 0x9FFF) || in(0x3400, 0x4DBF) || in(0xF900, 0xFAFF);
  const bool kana = in(0x3040, 0x30FF) || in(0x31F0, 0x31FF);
  switch (script) {
    case Script::Japanese: return han || kana;
    case Script::Chinese: return han;
    case Script::Korean: return in(0xAC00, 0xD7A3);
    case Script::Thai: return in(0x0E00, 0x0E7F);
    case Script::Latin: return in(0x00C0, 0x024F) || c == 0x2019 || c == 0x201C || c == 0x201D;
  }
  return false;
}

// Punctuation alone (a row of dashes, dots, long vowel marks) is what edges and grain are
// read as, never a line of text.
bool letter(char32_t c) {
  if (c < 0x80) return std::isalnum(static_cast<int>(c)) != 0;
  if (c >= 0xFF01 && c <= 0xFF5E)
    return (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
  return !(c >= 0x3000 && c <= 0x303F) && !(c >= 0x2010 && c <= 0x2027) && c != 0x30FC && c != 0x30FB && c != 0x00B7;
}

// A line's evidence: each character the recognizer is sure of and that belongs to the
// language counts for its confidence, each one that does not counts against it. A clean
// reading of more text outweighs a clean reading of less, and a scrambled one (unsure,
// full of stray symbols) outweighs neither.
void weigh(Reading& r, Script script) {
  r.score = 0;
  for (auto& line : r.lines) {
    without_stray_ends(line);
    line.score = 0;
    line.top = 1e30f, line.bottom = -1e30f;
    line.letters = line.strays = 0;
    for (const auto& w : line.words) {
      for (char32_t c : code_points(w.text)) {
        const bool fits = plausible(c, script);
        line.score += fits ? w.confidence / 100.0 : -1.0;
        line.letters += fits && letter(c);
        line.strays += !fits;
      }
      line.top = std::min(line.top, w.top), line.bottom = std::max(line.bottom, w.bottom);
    }
  }
  // Lines of one reading that lie over each other are pieces of one line read more than
  // once (the recognizer lost the line and read it in scraps): only the best counts.
  for (const Line* l : by_evidence(r)) r.score += l->score;
}

// A sprite's edge or a frame's corner at the far end of a short line (a speaker's name) is
// read as an unsure word of its own, well away from the line's words (marks alone, a line's
// height away), or one far taller than they are (the box's side beside the end of a line, read as a colon); it is not
// part of the line. Nor are marks alone beginning it that the recognizer itself gives next to
// no confidence: a fleck of a sprite cut by the rectangle's edge, read as a comma. At its end
// they stay: a full stop is often read that unsurely.
void without_stray_ends(Line& line) {
  constexpr float kUnsure = 50, kFarApart = 3, kFarTaller = 3, kNoConfidence = 10;
  auto height = [](const Word& w) { return w.bottom - w.top; };
  auto stray = [&](size_t i, size_t neighbour) {
    const Word& w = line.words[i];
    // A bar or bracket alone far from the line is the box's edge however sure the
    // recognizer is of it.
    const bool edge = w.text.size() == 1 && std::string_view("|[]{}/\\").find(w.text[0]) != std::string_view::npos;
    // So is a bar that begins a line close by its first word (a name beside the box's side),
    // unless that word goes on in lower case: then the bar is a capital I (see `with_bars_as_i`).
    const Word& n = line.words[neighbour];
    if (i == 0 && w.text == "|" && !n.text.empty() && !std::islower(static_cast<unsigned char>(n.text[0]))) return true;
    if (w.confidence >= kUnsure && !edge) return false;
    float h = 0;  // of the rest of the line
    for (size_t j = 0; j < line.words.size(); ++j)
      if (j != i) h = std::max(h, height(line.words[j]));
    const float gap = std::max(w.left - n.right, n.left - w.right);
    // Marks alone (a row of long vowel marks, dashes) a line's height away are grain of the
    // ground beside the line's end, read unsurely; a dash ending a line follows it closely.
    const auto cs = code_points(w.text);
    const bool marks = std::none_of(cs.begin(), cs.end(), letter);
    return (marks && (gap > h || (i == 0 && w.confidence < kNoConfidence))) ||
           gap > kFarApart * std::max(h, height(w)) || height(w) > kFarTaller * h;
  };
  while (line.words.size() > 1 && stray(line.words.size() - 1, line.words.size() - 2)) without_last_word(line);
  while (line.words.size() > 1 && stray(0, 1)) without_first_word(line);
}

void without_last_word(Line& line) {
  const std::string t = line.words.back().text;
  line.words.pop_back();
  if (size_t at = line.text.rfind(t); at != std::string::npos) line.text.erase(at);
  while (!line.text.empty() && line.text.back() == ' ') line.text.pop_back();
}

void without_first_word(Line& line) {
  const std::string t = line.words.front().text;
  line.words.erase(line.words.begin());
  if (size_t at = line.text.find(t); at != std::string::npos) line.text.erase(0, at + t.size());
  line.text.erase(0, std::min(line.text.find_first_not_of(' '), line.text.size()));
}

// Beside the text of a message window lie a portrait and the window's carved edges, and the
// recognizer reads bits of them as unsure words at the ends of the lines beside them, or as
// lines of their own. The text lies in a column: its lines read surely begin at one left
// edge, and reach no further right than their words read surely. Unsure words before that
// edge in the rows of those lines are none of the text (a heading above them may begin
// further left), nor are unsure words after the column half a line apart from it, nor a line
// less than sure that lies wholly outside it.
void within_text_column(Reading& r) {
  constexpr double kSureWord = 65;
  auto sure_word = [&](const Word& w) {
    if (w.confidence < kSureWord) return false;
    const auto cs = code_points(w.text);
    return std::any_of(cs.begin(), cs.end(), letter);
  };
  std::vector<float> lefts;
  float right = -1e30f, column_top = 1e30f;
  for (const Line& l : r.lines) {
    if (!sure(l)) continue;
    auto first = std::find_if(l.words.begin(), l.words.end(), sure_word);
    if (first == l.words.end()) continue;
    lefts.push_back(first->left);
    column_top = std::min(column_top, l.top);
    for (const Word& w : l.words)
      if (sure_word(w)) right = std::max(right, w.right);
  }
  constexpr size_t kLeastLines = 2;
  if (lefts.size() < kLeastLines) return;
  std::vector<float> sorted = lefts;
  std::sort(sorted.begin(), sorted.end());
  const float left = sorted[(sorted.size() - 1) / 2];
  auto height = [](const Line& l) {
    float h = 0;
    for (const Word& w : l.words) h = std::max(h, w.bottom - w.top);
    return h;
  };
  // The column's rows: from the first line with a word read surely that does not begin well
  // before its edge (a heading above it may) to the last line read surely. Lines set each
  // about its middle (subtitles, a centred caption) share no edge: nothing is before it.
  float top = 1e30f, bottom = -1e30f;
  size_t at_edge = 0, k = 0;
  for (const Line& l : r.lines)
    if (sure(l) && std::any_of(l.words.begin(), l.words.end(), sure_word))
      at_edge += std::abs(lefts[k++] - left) <= height(l);
  for (const Line& l : r.lines) {
    if (at_edge < kLeastLines) break;
    auto first = std::find_if(l.words.begin(), l.words.end(), sure_word);
    if (first == l.words.end() || (top == 1e30f && first->left < left - height(l))) continue;
    top = std::min(top, l.top);
    if (sure(l)) bottom = l.bottom;
  }
  auto outside = [&](const Word& w) { return w.right <= left || w.left >= right; };
  // A heading over the text and the portrait (a diary's title in another colour) is read
  // less surely than the text, and begins before the column: above all of the column's
  // lines read surely, of letters for the most part and read fairly surely, it is the
  // text's own. What lies past the column's right is not.
  constexpr double kFairlySure = 50;
  auto heading = [&](const Line& l) {
    return (l.top + l.bottom) / 2 < column_top && kept(l) && confidence(l) >= kFairlySure &&
           l.letters * 2 >= characters(l) && !l.words.empty() && l.words.front().left < right;
  };
  std::vector<Line> kept_lines;
  for (Line& l : r.lines) {
    if (!sure(l) && !heading(l) && std::all_of(l.words.begin(), l.words.end(), outside)) continue;
    const float h = height(l);
    auto apart = [&](size_t i) { return i == 0 || l.words[i].left - l.words[i - 1].right > h / 2; };
    while (!l.words.empty() && !sure_word(l.words.back()) && l.words.back().left >= right && apart(l.words.size() - 1))
      without_last_word(l);
    const float middle = (l.top + l.bottom) / 2;
    if (middle >= top && middle <= bottom)
      while (!l.words.empty() && !sure_word(l.words.front()) && l.words.front().right <= left) without_first_word(l);
    if (l.words.empty()) continue;
    l.top = 1e30f, l.bottom = -1e30f;
    for (const Word& w : l.words) l.top = std::min(l.top, w.top), l.bottom = std::max(l.bottom, w.bottom);
    kept_lines.push_back(std::move(l));
  }
  r.lines = std::move(kept_lines);
}

bool overlap(const Line& a, const Line& b) {
  float shared = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return shared > 0.3f * std::min(a.bottom - a.top, b.bottom - b.top);
}

namespace {

// The characters of a line's words, blanks aside.
std::vector<char32_t> shown(const Line& line) {
  std::vector<char32_t> out;
  for (const auto& w : line.words)
    for (char32_t c : code_points(w.text))
      if (c != U' ') out.push_back(c);
  return out;
}

// The fewest characters to change, insert or drop to make `a` of `b`, or of the part of `b`
// most like it when `within`.
size_t distance(const std::vector<char32_t>& a, const std::vector<char32_t>& b, bool within) {
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = within ? 0 : j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j)
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    std::swap(prev, cur);
  }
  return within ? *std::min_element(prev.begin(), prev.end()) : prev[b.size()];
}

// Whether `by` holds `line`'s text for the most part: the same text, or `line` a part of it.
bool covered(const Line& line, const Line& by) {
  constexpr double kMostlyAlike = 0.3;  // of its characters changed at most
  const auto a = shown(line);
  return !a.empty() &&
         static_cast<double>(distance(a, shown(by), true)) <= kMostlyAlike * static_cast<double>(a.size());
}

// Whether two lines that lie over each other are one row of the picture, read twice or in
// pieces: their middles are close. A line under another whose box reaches down over it (a
// tall mark at its end, a stroke of the ground taken into a word) has its middle a line
// further down.
bool same_row(const Line& a, const Line& b) {
  constexpr float kClose = 0.35f;  // of the lower line's height
  const float apart = std::abs((a.top + a.bottom) - (b.top + b.bottom)) / 2;
  return apart < kClose * std::min(a.bottom - a.top, b.bottom - b.top);
}

// Whether two lines hold the same letters in the same order, whatever blanks and marks lie
// between them.
bool same_letters(const Line& a, const Line& b) {
  auto letters = [](const Line& l) {
    std::vector<char32_t> out;
    for (char32_t c : shown(l))
      if (letter(c)) out.push_back(c);
    return out;
  };
  const auto x = letters(a);
  return !x.empty() && x == letters(b);
}

// Inserts `line` where its middle lies among lines in reading order (boxes of neighbouring
// lines may share a pixel row or two).
void insert_in_order(std::vector<Line>& lines, Line line) {
  auto below = std::find_if(lines.begin(), lines.end(),
                            [&](const Line& o) { return o.top + o.bottom > line.top + line.bottom; });
  lines.insert(below, std::move(line));
}

}  // namespace

// A reading's kept lines, best first, each where no better one of them lies.
std::vector<Line*> by_evidence(Reading& r) {
  std::vector<Line*> all, out;
  for (auto& l : r.lines)
    if (kept(l)) all.push_back(&l);
  std::stable_sort(all.begin(), all.end(), [](const Line* a, const Line* b) { return a->score > b->score; });
  for (Line* l : all) {
    // A line in the row of a better one, or whose text that one holds, is a piece of it read
    // again. One that only shares some rows with a better one's box is a line of its own
    // (small text set close, each box reaching into the next line), sure or not.
    const bool own = std::none_of(out.begin(), out.end(), [&](const Line* o) {
      return overlap(*l, *o) && (same_row(*l, *o) || covered(*l, *o));
    });
    if (own) out.push_back(l);
  }
  return out;
}

// Lines the recognizer is on average unsure of, or that are a good part stray symbols, are
// what it made of the background. Small text (a HUD's figures) is read less surely than
// dialogue, so a line in the language's script is kept at a lower confidence.
bool kept(const Line& line) {
  constexpr double kLeastLineConfidence = 40, kMostStrays = 0.25;
  const int chars = characters(line);
  // Grain of a wooden or woven ground is read as rows of dashes and long vowel marks (and, by
  // the Chinese models, of 一 and 二) with a letter here and there.
  int dashes = 0;
  for (const auto& w : line.words)
    for (char32_t c : code_points(w.text))
      dashes += c == U'-' || c == U'~' || c == U'_' || c == U'=' || c == 0x30FC || c == 0x4E00 || c == 0x4E8C ||
                (c >= 0x2010 && c <= 0x2015);
  return chars > 0 && confidence(line) >= kLeastLineConfidence && line.score > 0 && line.letters > 0 &&
         dashes * 2 <= chars && line.strays <= kMostStrays * static_cast<double>(chars);
}

int characters(const Line& line) {
  size_t n = 0;
  for (const auto& w : line.words) n += code_points(w.text).size();
  return static_cast<int>(n);
}

// Of the line's words, weighted by their characters; 0 for a line without any.
double confidence(const Line& line) {
  double weighted = 0;
  size_t chars = 0;
  for (const auto& w : line.words) {
    size_t n = code_points(w.text).size();
    weighted += w.confidence * static_cast<double>(n);
    chars += n;
  }
  return chars ? weighted / static_cast<double>(chars) : 0;
}

bool sure(const Line& line) {
  constexpr double kSureLine = 65;
  return kept(line) && line.strays == 0 && confidence(line) >= kSureLine;
}

bool same_text(const Line& a, const Line& b) {
  constexpr double kAlike = 0.2;  // of the longer's characters changed at most
  const auto x = shown(a), y = shown(b);
  if (x.empty() || y.empty()) return false;
  return static_cast<double>(distance(x, y, false)) <= kAlike * static_cast<double>(std::max(x.size(), y.size()));
}

// The reading with the most evidence, and the lines the others found where it has none
// (a name line above the text in another colour or size), in reading order from the top.
// A reading that cut a line into pieces or read the sprite behind it loses to one that read
// it whole.
// Where the evidence is about even, the plain reading is taken: the prepared ones gain a
// little of it from a stroke cut into two characters or a fleck read as a comma, and their
// errors are then ones the plain reading does not make.
// Whatever the weighing, a line any reading read surely stays unless the answer holds its
// text already (a short last line under a line whose box reaches down over it), and no
// text is in the answer twice (a line read again alone, a band read again beside it).
Reading combined(std::vector<Reading> readings) {
  constexpr double kPlainAdvantage = 1.1;
  auto weight = [](const Reading& r) { return r.plain ? r.score * kPlainAdvantage : r.score; };
  std::stable_sort(readings.begin(), readings.end(),
                   [&](const Reading& a, const Reading& b) { return weight(a) > weight(b); });
  // A line the best reading is unsure of gives way to one another reading is far surer of
  // in its place, however short: a name read cleanly where the plain reading took the
  // sprite behind it for more characters.
  constexpr double kUnsureLine = 65, kFarSurer = 30;
  Reading out;
  for (auto& r : readings)
    for (Line* l : by_evidence(r)) {
      std::vector<Line>::iterator under = out.lines.end();
      int overlaps = 0;
      for (auto o = out.lines.begin(); o != out.lines.end(); ++o)
        if (overlap(*l, *o)) ++overlaps, under = o;
      const bool twice =
          std::any_of(out.lines.begin(), out.lines.end(), [&](const Line& o) { return same_text(*l, o); });
      const bool held = std::any_of(out.lines.begin(), out.lines.end(), [&](const Line& o) {
        return overlap(*l, o) && (same_row(*l, o) || covered(*l, o));
      });
      if (overlaps == 1 && confidence(*under) < kUnsureLine && confidence(*l) >= confidence(*under) + kFarSurer &&
          std::none_of(out.lines.begin(), out.lines.end(),
                       [&](const Line& o) { return &o != &*under && same_text(*l, o); })) {
        *under = std::move(*l);
        continue;
      }
      // Two readings of one line with the same letters that differ in blanks and marks (the
      // plain reading runs "to say" into one word, or takes a straight quote for a curly
      // one): the far surer one's are the answer's, when its reading is on the whole as sure
      // as the one that won the weighing. Where their letters differ, the recognizer is as
      // sure of a misread glyph as of the right one, and the weighing stands.
      constexpr double kSurerReading = 5;
      auto alike = std::find_if(out.lines.begin(), out.lines.end(), [&](const Line& o) {
        return overlap(*l, o) && same_row(*l, o) && same_letters(*l, o);
      });
      if (alike != out.lines.end() && l->strays <= alike->strays && r.confidence >= readings.front().confidence &&
          confidence(*l) >= confidence(*alike) + kSurerReading) {
        *alike = std::move(*l);
        continue;
      }
      if (twice || held) continue;
      // The best reading's own lines are its own already (see `by_evidence`); another's that
      // reaches over a line of the answer is kept only when read surely.
      if (overlaps > 0 && !sure(*l) && &r != &readings.front()) continue;
      // A line only another reading found is added when it is mostly letters: strokes cut
      // apart between two lines of the best reading are read as a row of dashes and bars.
      if (&r != &readings.front() && l->letters * 2 < characters(*l)) continue;
      // Nor is a scrap of a character or two that it is unsure of: grain of the ground where
      // the best reading saw nothing.
      constexpr int kScrap = 2;
      constexpr double kSureScrap = 70;
      if (&r != &readings.front() && l->letters <= kScrap && confidence(*l) < kSureScrap) continue;
      // Nor a line it is on average unsure of: what a weaker reading made of the portrait and
      // the ground around the text the best one read.
      constexpr double kFairlySure = 50;
      if (&r != &readings.front() && confidence(*l) < kFairlySure) continue;
      insert_in_order(out.lines, std::move(*l));
    }
  without_repeats(out.lines);
  return out;
}

Line* in_place_of(const std::vector<Line>& answer, size_t at, std::vector<Line>& alone) {
  constexpr double kSurer = 10;
  const Line& line = answer[at];
  Line* best = nullptr;
  for (Line& l : alone) {
    // Read alone, glyphs doubled go; glyphs left out are no better reading.
    const bool whole_line = 4 * characters(l) >= 3 * characters(line);
    // The rows read alone have a margin that takes in part of the lines beside: what is read
    // there is one of those, not this one.
    const float middle = (l.top + l.bottom) / 2;
    const bool this_line = middle >= line.top && middle <= line.bottom;
    bool elsewhere = false;
    for (size_t k = 0; k < answer.size(); ++k) elsewhere = elsewhere || (k != at && same_text(l, answer[k]));
    if (kept(l) && whole_line && this_line && !elsewhere && l.strays <= line.strays && overlap(l, line) &&
        (!best || confidence(l) > confidence(*best)))
      best = &l;
  }
  return best && confidence(*best) >= confidence(line) + kSurer ? best : nullptr;
}

// Two readings of one line of text can differ by more than `same_text` allows (glyphs
// split and misread apart) and stand in the answer one above the other where a scrap of the
// portrait made one's box taller. Lines in one row of the picture that lie over each other
// across it too are one line of text: only the surer stays.
void without_lines_over_each_other(std::vector<Line>& lines) {
  auto across = [](const Line& a, const Line& b) {
    float al = 1e30f, ar = -1e30f, bl = 1e30f, br = -1e30f;
    for (const Word& w : a.words) al = std::min(al, w.left), ar = std::max(ar, w.right);
    for (const Word& w : b.words) bl = std::min(bl, w.left), br = std::max(br, w.right);
    return std::min(ar, br) - std::max(al, bl) > 0.5f * std::min(ar - al, br - bl);
  };
  for (size_t i = 0; i < lines.size(); ++i)
    for (size_t j = i + 1; j < lines.size();) {
      if (!(overlap(lines[i], lines[j]) && same_row(lines[i], lines[j]) && across(lines[i], lines[j]))) {
        ++j;
        continue;
      }
      if (confidence(lines[j]) > confidence(lines[i])) std::swap(lines[i], lines[j]);
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(j));
    }
}

void without_repeats(std::vector<Line>& lines) {
  for (size_t i = 0; i < lines.size(); ++i)
    for (size_t j = i + 1; j < lines.size();) {
      if (!same_text(lines[i], lines[j])) {
        ++j;
        continue;
      }
      if (confidence(lines[j]) > confidence(lines[i])) std::swap(lines[i], lines[j]);
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(j));
    }
}

// Lines are weighed against the Latin script before they come here (`weigh`).
bool surely_latin(const Line& line) {
  constexpr double kSure = 85, kSureCharacter = 60;
  constexpr int kLeastLetters = 3;
  int letters = 0;
  for (const Word& w : line.words) {
    if (w.least < kSureCharacter) return false;
    for (char32_t c : code_points(w.text)) {
      if (c >= 0x80) return false;
      letters += std::isalpha(static_cast<int>(c)) != 0;
    }
  }
  return kept(line) && line.strays == 0 && letters >= kLeastLetters && confidence(line) >= kSure;
}

// A name or a title in Latin letters among Korean or CJK text (a speaker's "Civilian" above
// Korean speech) is beyond the language's own model: it reads the letters as unsure glyphs
// of its own script, or leaves the line out. The Latin model's reading of the same rows is
// taken where it is surely Latin and the answer has nothing there, or only one unsure line
// in that row, which it then takes the place of. Lines of the answer read surely stay as
// they are, whatever the Latin model made of them.
void with_latin_lines(std::vector<Line>& answer, std::vector<Line> latin) {
  constexpr double kUnsure = 65;
  for (Line& l : latin) {
    if (!surely_latin(l)) continue;
    std::vector<size_t> over;
    for (size_t i = 0; i < answer.size(); ++i)
      if (overlap(l, answer[i])) over.push_back(i);
    if (over.empty()) {
      insert_in_order(answer, std::move(l));
    } else if (over.size() == 1) {
      Line& o = answer[over.front()];
      if (same_row(l, o) && (o.strays > 0 || confidence(o) < kUnsure)) o = std::move(l);
    }
  }
}

platform::EngineResult answer(const Reading& reading) {
  platform::EngineResult out;
  for (const auto& line : reading.lines) {
    platform::EngineLine el;
    el.text = line.text;
    for (const auto& w : line.words)
      el.words.push_back(
          platform::EngineWord{w.text, platform::EngineBox{w.left, w.top, w.right - w.left, w.bottom - w.top}});
    out.lines.push_back(std::move(el));
  }
  for (const auto& line : out.lines) {
    if (!out.text.empty()) out.text += '\n';
    out.text += line.text;
  }
  return out;
}

}  // namespace orlu::judge
