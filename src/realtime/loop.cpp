#include "realtime/loop.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "config/event_names.hpp"
#include "core/app.hpp"
#include "ocr/judge.hpp"
#include "ocr/ocr.hpp"
#include "realtime/stray.hpp"
#include "shell/shell.hpp"
#include "util/text.hpp"

namespace orlu {

namespace {

// While text comes in, the next frame is taken this soon: the line is read as soon as a
// frame shows it has stopped, not when a reading started half-way through its typing ends.
constexpr std::chrono::milliseconds kSettleTick{80};
// Over scenery that moves, text that came is read once the steady strokes have held it for
// this many frames: an edge of scrolling stripes lands where it was a frame before now and
// then, and stays in them for two.
constexpr uint32_t kCameFrames = 3;
// How long a box where something other than text moved is taken to go on moving.
constexpr std::chrono::milliseconds kRestlessFor{5000};
// A part of the picture read on its own has this many pixels beside the strokes read.
constexpr int32_t kPartMargin = 8;
// Text that has been coming in for this long, over at least this many frames, without the
// steady strokes only gaining, is read all the same: something in the box that looks like
// text never stops moving. Both count: on a
// busy machine a frame can take longer than a line takes to type, and a line seen growing
// over two slow frames is still being typed, not stuck.
constexpr std::chrono::milliseconds kSettleLongest{2500};
constexpr uint32_t kSettleFrames = 8;
// Such a reading of scenery that never settles (a map animating behind where a panel shows)
// gives a new handful of glyphs each time, and a large region of it can take the recognizer
// seconds: a panel that comes up meanwhile waits for it. Each one in a row that gave no more
// than a handful, and not what the reading before gave, doubles the wait before the next, up
// to this many times over. A line typed where flakes never let the box settle reads as more.
constexpr uint32_t kStuckBackoffMost = 3;
constexpr size_t kStuckHandful = 5;
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  for (size_t from = 0;;) {
    const size_t end = text.find('\n', from);
    out.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) return out;
    from = end + 1;
  }
}

// `after` holds each line of `before`, in order, as the start of one of its lines, and more:
// the text went on being typed, maybe onto a line of its own, beside lines that stayed.
bool lengthens(const std::string& before, const std::string& after) {
  if (before.empty() || after.size() <= before.size()) return false;
  const std::vector<std::string> now = lines_of(after);
  size_t at = 0;
  for (const std::string& line : lines_of(before)) {
    while (at < now.size() && !now[at].starts_with(line)) ++at;
    if (at++ == now.size()) return false;
  }
  return true;
}

}  // namespace

RealtimeLoop::RealtimeLoop(App& app, std::optional<std::string> lang, std::chrono::milliseconds interval)
    : app_(app),
      lang_(std::move(lang)),
      interval_(interval),
      settle_tick_(std::min<std::chrono::milliseconds>(kSettleTick, interval)),
      next_(Clock::now() + interval) {}

RealtimeVerdict RealtimeLoop::judge(FrameEdges edges, Clock::time_point now) {
  stuck_read_ = false;
  if (!detector_.wants_read(std::move(edges), now)) {
    came_frames_ = 0;
    // Three frames alike since the one read (first frames are read before there are three
    // to compare): they hold its steady strokes.
    if (!read_strokes_ && steady_.ready() && frames_since_read_ >= 2) read_strokes_ = steady_.strokes();
    return RealtimeVerdict::Skip;
  }
  // The first frame is always read. Until three frames tell what stays, a frame that
  // differs from it may be a line half typed: it is looked at again soon, not read.
  if (!reference_) return RealtimeVerdict::Read;
  if (!steady_.ready()) return RealtimeVerdict::Wait;
  // Over scenery that never settles every frame differs from the one read; the strokes
  // that stay tell whether the text did. A frame read before there were three to compare
  // left only its own strokes, flakes and all: what flakes leave there only went since.
  StrokeChange since_read =
      stroke_change(read_strokes_ ? *read_strokes_ : read_edges_, steady_.strokes(), kSteadyNoiseFloor);
  came_frames_ = since_read.came ? came_frames_ + 1 : 0;
  if (!since_read.came) {
    // Text that comes shows in the steady strokes a frame late: only the second frame
    // after a reading can tell that the text is still the one read, and a frame that
    // first differs from a still box may hold text just come. Text that only went (the
    // box cleared) holds nothing new to read.
    bool settled = frames_since_read_ >= 2 && !last_skipped_;
    auto verdict = since_read.went || settled ? RealtimeVerdict::Same : RealtimeVerdict::Wait;
    // The frame differs from the one read, yet its text does not: something that is not
    // text moves in the box. Against a frame's own strokes, what moves always went.
    if (verdict == RealtimeVerdict::Same && (!since_read.went || !read_strokes_)) restless_until_ = now + kRestlessFor;
    return verdict;
  }
  const bool restless = now < restless_until_;
  // A still box that stayed shows the text has stopped. Where something else moves, two
  // frames alike may be stripes caught in one place twice, and two frames are never alike
  // under falling flakes; what stays in the steady strokes for a few frames is text. That is
  // so also before the box was seen to be restless: a line typed over snow from the first
  // frame on is read once it stays, not only when the loop gives up waiting on it.
  const bool box_stayed = !restless && steady_.still() && now - moved_at_ >= still_wait();
  const bool text_stayed = came_frames_ >= kCameFrames && !steady_.moved() && now - steady_moved_at_ >= still_wait();
  if (box_stayed || text_stayed) return RealtimeVerdict::Read;
  // Text still being typed is never stuck, however long the line: only a box that goes on
  // moving without gaining strokes is.
  if (!coming_ || steady_.grew()) {
    coming_since_ = now;
    coming_frames_ = 0;
  }
  coming_ = true;
  ++coming_frames_;
  stuck_read_ = now - coming_since_ >= kSettleLongest * (1 << stuck_misses_) && coming_frames_ >= kSettleFrames;
  return stuck_read_ ? RealtimeVerdict::Read : RealtimeVerdict::Wait;
}

void RealtimeLoop::read(const CapturedImage& frame, Clock::time_point now) {
  // The text has stayed over the last frames: their middle picture holds it without the
  // particles that fell across it in one of them, which would be read as flecks.
  CapturedImage picture = recent_held_ == recent_.size() ? middle_picture(recent_[0], recent_[1], recent_[2]) : frame;
  still_rows_.paint_over(picture);
  auto result = bitmap_from_bgra(app_, picture, lang_);
  if (!result) {
    // A failed recognition still moves the reference: the same picture is not retried
    // every cycle, only once it changes.
    detector_.read(nullptr);
    return;
  }
  const std::vector<StrokeBand> bands = stroke_bands(frame_edges(picture));
  bool stray = read_rows_apart(picture, bands, *result);
  stray = read_lone_row(picture, bands, *result) || stray;
  stray = drop_stray_edge_words(result->line_boxes, picture.width, picture.height) || stray;
  // Japanese, Chinese and Korean wrap a line between any two glyphs, with no blank to keep.
  const judge::Script script = judge::script_of(lang_.value_or(""));
  const bool no_blanks =
      script == judge::Script::Japanese || script == judge::Script::Chinese || script == judge::Script::Korean;
  stray = join_wrapped_tails(result->line_boxes, picture.width, picture.height, no_blanks ? "" : " ") || stray;
  std::vector<ReadLine> lines;
  lines.reserve(result->line_boxes.size());
  for (const OcrLine& l : result->line_boxes) lines.push_back(ReadLine{l.text, l.bbox});
  if (keep_unchanged_lines(read_picture_, read_lines_, picture, lines) || stray) {
    result->text.clear();
    for (const ReadLine& l : lines) {
      if (!result->text.empty()) result->text += '\n';
      result->text += l.text;
    }
  }
  read_picture_ = std::move(picture);
  read_lines_ = std::move(lines);
  std::string text = text::trim(result->text);
  // A reading that the next one only lengthens was taken while the game paused mid-line:
  // that pause is learnt. One that stood lets the pauses learnt long ago lapse.
  const bool grew = lengthens(read_text_, text);
  learn_stall(grew ? last_read_held_ : Clock::duration{});
  last_read_held_ = now - moved_at_;
  read_text_ = text;
  if (!text.empty()) (void)app_.shell.emit(events::kRealtimeOcr, Json{{"text", text}});
  ++stats_.ocr;
  detector_.read(&text);
}

// Reads the part of the picture in columns [x0, x1) and rows [y0, y1) on its own; its lines,
// placed in the picture, or none when it gave no text.
std::vector<OcrLine> RealtimeLoop::read_part(const CapturedImage& picture, int32_t x0, int32_t x1, int32_t y0,
                                             int32_t y1) {
  x0 = std::max(0, x0), x1 = std::min(picture.width, x1), y0 = std::max(0, y0), y1 = std::min(picture.height, y1);
  if (x1 <= x0 || y1 <= y0) return {};
  CapturedImage part;
  part.width = part.w = x1 - x0;
  part.height = part.h = y1 - y0;
  part.data.resize(static_cast<size_t>(part.width) * static_cast<size_t>(part.height) * 4);
  for (int32_t y = y0; y < y1; ++y)
    std::copy_n(picture.data.begin() + (static_cast<ptrdiff_t>(y) * picture.width + x0) * 4, part.width * 4,
                part.data.begin() + static_cast<ptrdiff_t>(y - y0) * part.width * 4);
  auto read = bitmap_from_bgra(app_, part, lang_);
  if (!read || text::trim(read->text).empty()) return {};
  // Its boxes, from fractions of the part to fractions of the picture.
  const double px = picture.width, py = picture.height;
  auto place = [&](Rect& r) {
    r = Rect{(x0 + r.x * part.width) / px, (y0 + r.y * part.height) / py, r.w * part.width / px,
             r.h * part.height / py};
  };
  std::vector<OcrLine> out;
  for (OcrLine& l : read->line_boxes) {
    if (text::trim(l.text).empty()) continue;
    place(l.bbox);
    for (OcrWord& w : l.words) place(w.bbox);
    out.push_back(std::move(l));
  }
  return out;
}

// The recognizer reads rows that lie close above one another, a speaker's name over the first
// row of the line, as one line now and then, the name glued to the dialogue as a misread
// glyph or two. A line that spans two rows of strokes or more is read again row by row.
bool RealtimeLoop::read_rows_apart(const CapturedImage& picture, const std::vector<StrokeBand>& bands,
                                   OcrResult& result) {
  const double px = picture.width, py = picture.height;
  bool split = false;
  for (size_t i = 0; i < result.line_boxes.size(); ++i) {
    const Rect box = result.line_boxes[i].bbox;
    const double top = box.y * py, bottom = (box.y + box.h) * py;
    // Most of a row lies in the line's box; a row another line holds is that line's. Dots over
    // letters standing apart from them are no row.
    auto holds = [](double t, double b, const StrokeBand& row) {
      return std::min<double>(b, row.bottom) - std::max<double>(t, row.top) > 0.5 * (row.bottom - row.top);
    };
    std::vector<const StrokeBand*> rows;
    for (const StrokeBand& b : bands) {
      if (!holds(top, bottom, b) || b.bottom - b.top < 0.3 * (bottom - top)) continue;
      bool other = false;
      for (size_t j = 0; j < result.line_boxes.size() && !other; ++j) {
        const Rect& o = result.line_boxes[j].bbox;
        other = j != i && holds(o.y * py, (o.y + o.h) * py, b);
      }
      if (!other) rows.push_back(&b);
    }
    if (rows.size() < 2) continue;
    const auto x0 = static_cast<int32_t>(box.x * px), x1 = static_cast<int32_t>(std::ceil((box.x + box.w) * px));
    std::vector<OcrLine> apart;
    for (size_t r = 0; r < rows.size(); ++r) {
      // Up to half way to the rows beside it, so that nothing of them comes along.
      const int32_t above =
          r == 0 ? rows[r]->top - (rows[r]->bottom - rows[r]->top) / 2 : (rows[r - 1]->bottom + rows[r]->top + 1) / 2;
      const int32_t below = r + 1 == rows.size() ? rows[r]->bottom + (rows[r]->bottom - rows[r]->top) / 2
                                                 : (rows[r]->bottom + rows[r + 1]->top) / 2;
      // The whole row, where the recognizer's box left part of it out ("ie" of a name).
      std::vector<OcrLine> one = read_part(picture, std::min(x0, rows[r]->left) - kPartMargin,
                                           std::max(x1, rows[r]->right) + kPartMargin, above, below);
      if (one.empty()) {
        apart.clear();
        break;
      }
      for (OcrLine& l : one) apart.push_back(std::move(l));
    }
    // A row read as nothing: the reading as the recognizer gave it stands.
    if (apart.empty()) continue;
    result.line_boxes.erase(result.line_boxes.begin() + static_cast<ptrdiff_t>(i));
    result.line_boxes.insert(result.line_boxes.begin() + static_cast<ptrdiff_t>(i), apart.begin(), apart.end());
    i += apart.size() - 1;
    split = true;
  }
  return split;
}

// The recognizer now and then returns nothing of a row of a few glyphs under the others: the
// end of a line wrapped onto a row of its own ("た。"), without which the line is sent cut. A
// row of strokes just under the lowest line read, starting where it starts and as tall as its
// glyphs, is read again on its own; what it gives is added under that line.
bool RealtimeLoop::read_lone_row(const CapturedImage& picture, const std::vector<StrokeBand>& bands,
                                 OcrResult& result) {
  if (result.line_boxes.empty()) return false;
  const double px = picture.width, py = picture.height;
  const OcrLine& last =
      *std::max_element(result.line_boxes.begin(), result.line_boxes.end(),
                        [](const OcrLine& a, const OcrLine& b) { return a.bbox.y + a.bbox.h < b.bbox.y + b.bbox.h; });
  const double glyph = last.bbox.h * py, bottom = (last.bbox.y + last.bbox.h) * py, left = last.bbox.x * px;
  if (glyph < 4) return false;
  for (const StrokeBand& b : bands) {
    const double height = b.bottom - b.top;
    // Under the lowest line, at most a line's spacing below it.
    if (b.top < bottom - 0.3 * glyph) continue;
    if (b.top - bottom > glyph) return false;
    if (height < 0.5 * glyph || height > 1.6 * glyph || std::abs(b.left - left) > glyph) return false;
    const auto margin = static_cast<int32_t>(glyph / 2);
    // Nothing of the line above goes with it.
    const int32_t y0 = std::max(b.top - margin, static_cast<int32_t>(std::ceil(bottom)));
    std::vector<OcrLine> more = read_part(picture, b.left - margin, b.right + margin, y0, b.bottom + margin);
    for (OcrLine& l : more) result.line_boxes.push_back(std::move(l));
    return !more.empty();
  }
  return false;
}

// A still box shows the text has stopped only once it has stayed for longer than the game
// takes between two pictures: a game starved of the processor draws its typing a few times
// a second, and two frames taken between two of its pictures are alike mid-line. A line read
// then costs a reading that holds up the whole line's, and the page may take it for the line.
// How long the game was seen to hold a line still before typing on is learnt, and the wait
// is twice that: at least half a polling interval, at most two.
std::chrono::milliseconds RealtimeLoop::still_wait() const {
  const auto longest = *std::max_element(stalls_.begin(), stalls_.end());
  return std::clamp<std::chrono::milliseconds>(longest * 2, interval_ / 2, interval_ * 2);
}

void RealtimeLoop::learn_stall(Clock::duration held) {
  stalls_[next_stall_] = std::chrono::duration_cast<std::chrono::milliseconds>(held);
  next_stall_ = (next_stall_ + 1) % stalls_.size();
}

RealtimeVerdict RealtimeLoop::tick(const CapturedImage& frame, Clock::time_point now) {
  // Frames are taken every interval counted from the start of the one before: a reading that
  // took most of the interval (a loaded machine takes a second for one) does not push the
  // next frame a whole interval further away.
  next_ = now + interval_;
  uint64_t hash = frame_dhash(frame);
  stats_.distance = reference_ ? static_cast<uint32_t>(std::popcount(hash ^ *reference_)) : 0;
  FrameEdges edges = frame_edges(frame);
  steady_.add(edges);
  FrameEdges own = steady_.ready() ? FrameEdges{} : edges;
  if (steady_.ready()) still_rows_.add(steady_.strokes());
  std::rotate(recent_.begin(), recent_.begin() + 1, recent_.end());
  recent_[2] = frame;
  recent_held_ = std::min<size_t>(recent_held_ + 1, recent_.size());
  ++frames_since_read_;
  if (!steady_.still()) {
    // The box held still while text was coming in, and moves again: the game only paused
    // between two pictures.
    if (held_still_ && coming_) learn_stall(last_frame_at_ - moved_at_);
    moved_at_ = now;
  }
  held_still_ = steady_.still();
  last_frame_at_ = now;
  if (steady_.moved()) steady_moved_at_ = now;

  const RealtimeVerdict verdict = judge(std::move(edges), now);
  if (verdict == RealtimeVerdict::Read) {
    const std::string before = read_text_;
    read(frame, now);
    if (stuck_read_) {
      // A line read, or what the reading before said again, or more of it: something that
      // holds is there, and the next such reading is not put off. What the scenery was learnt
      // to be outlasts a panel shown over it: it is the same map when the panel goes.
      const std::vector<char32_t> glyphs = judge::code_points(read_text_);
      const auto blank = [](char32_t c) { return c == U' ' || c == U'\n' || c == U'\t' || c == U'\u3000'; };
      const auto seen =
          static_cast<size_t>(std::count_if(glyphs.begin(), glyphs.end(), [&](char32_t c) { return !blank(c); }));
      const bool held =
          !read_text_.empty() && (seen > kStuckHandful || read_text_ == before || lengthens(before, read_text_));
      stuck_misses_ = held ? 0 : std::min(stuck_misses_ + 1, kStuckBackoffMost);
    }
    stats_.changed = true;
    reference_ = hash;
    read_strokes_ = steady_.ready() ? std::optional<FrameEdges>(steady_.strokes()) : std::nullopt;
    read_edges_ = std::move(own);
    came_frames_ = 0;
    frames_since_read_ = 0;
    coming_ = false;
  } else {
    ++stats_.skip;
    // A frame still coming in is not the text last read: the page must not take it for it.
    stats_.changed = verdict == RealtimeVerdict::Wait;
    if (verdict != RealtimeVerdict::Wait) coming_ = false;
  }
  // Something moved in the box: the next frame is taken soon, so that a line is seen as
  // soon as it stops, and a line just read is known to have stayed.
  if (verdict != RealtimeVerdict::Skip) next_ = now + settle_tick_;
  last_skipped_ = verdict == RealtimeVerdict::Skip;
  ++stats_.poll;
  (void)app_.shell.emit(events::kRealtimeStats, Json(stats_));
  return verdict;
}

}  // namespace orlu
