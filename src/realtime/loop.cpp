#include "realtime/loop.hpp"

#include <algorithm>
#include <bit>

#include "config/event_names.hpp"
#include "core/app.hpp"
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
// Text that has been coming in for this long, over at least this many frames, is read all
// the same: something in the box that looks like text never stops moving. Both count: on a
// busy machine a frame can take longer than a line takes to type, and a line seen growing
// over two slow frames is still being typed, not stuck.
constexpr std::chrono::milliseconds kSettleLongest{2500};
constexpr uint32_t kSettleFrames = 8;

}  // namespace

RealtimeLoop::RealtimeLoop(App& app, std::optional<std::string> lang, std::chrono::milliseconds interval)
    : app_(app),
      lang_(std::move(lang)),
      interval_(interval),
      settle_tick_(std::min<std::chrono::milliseconds>(kSettleTick, interval)),
      next_(Clock::now() + interval) {}

RealtimeVerdict RealtimeLoop::judge(FrameEdges edges, Clock::time_point now) {
  if (!detector_.wants_read(std::move(edges), now)) {
    came_frames_ = 0;
    // Three frames alike since the one read (first frames are read before there are three
    // to compare): they hold its steady strokes.
    if (!read_strokes_ && steady_.ready() && frames_since_read_ >= 2) read_strokes_ = steady_.strokes();
    return RealtimeVerdict::Skip;
  }
  if (!steady_.ready() || !read_strokes_) return RealtimeVerdict::Read;
  // Over scenery that never settles every frame differs from the one read; the strokes
  // that stay tell whether the text did.
  StrokeChange since_read = stroke_change(*read_strokes_, steady_.strokes(), kSteadyNoiseFloor);
  came_frames_ = since_read.came ? came_frames_ + 1 : 0;
  if (!since_read.came) {
    // Text that comes shows in the steady strokes a frame late: only the second frame
    // after a reading can tell that the text is still the one read, and a frame that
    // first differs from a still box may hold text just come. Text that only went (the
    // box cleared) holds nothing new to read.
    bool settled = frames_since_read_ >= 2 && !last_skipped_;
    auto verdict = since_read.went || settled ? RealtimeVerdict::Same : RealtimeVerdict::Wait;
    // The frame differs from the one read, yet its text does not: something that is not
    // text moves in the box.
    if (verdict == RealtimeVerdict::Same && !since_read.went) restless_until_ = now + kRestlessFor;
    return verdict;
  }
  if ((steady_.still() && now >= restless_until_) || (came_frames_ >= kCameFrames && !steady_.moved())) {
    // Two frames alike in a still box show the text has stopped. Where something else
    // moves, two frames alike may be stripes caught in one place twice; what stays in
    // the steady strokes for a few frames is text.
    return RealtimeVerdict::Read;
  }
  if (!coming_) {
    coming_since_ = now;
    coming_frames_ = 0;
  }
  coming_ = true;
  ++coming_frames_;
  bool stuck = now - coming_since_ >= kSettleLongest && coming_frames_ >= kSettleFrames;
  return stuck ? RealtimeVerdict::Read : RealtimeVerdict::Wait;
}

void RealtimeLoop::read(const CapturedImage& frame) {
  // The text has stayed over the last frames: their middle picture holds it without the
  // particles that fell across it in one of them, which would be read as specks.
  CapturedImage picture = recent_held_ == recent_.size() ? middle_picture(recent_[0], recent_[1], recent_[2]) : frame;
  auto result = bitmap_from_bgra(app_, picture, lang_);
  if (!result) {
    // A failed recognition still moves the reference: the same picture is not retried
    // every cycle, only once it changes.
    detector_.read(nullptr);
    return;
  }
  bool stray = drop_stray_edge_words(result->line_boxes, picture.width, picture.height);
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
  if (!text.empty()) (void)app_.shell.emit(events::kRealtimeOcr, Json{{"text", text}});
  ++stats_.ocr;
  detector_.read(&text);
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
  std::rotate(recent_.begin(), recent_.begin() + 1, recent_.end());
  recent_[2] = frame;
  recent_held_ = std::min<size_t>(recent_held_ + 1, recent_.size());
  ++frames_since_read_;

  const RealtimeVerdict verdict = judge(std::move(edges), now);
  if (verdict == RealtimeVerdict::Read) {
    read(frame);
    stats_.changed = true;
    reference_ = hash;
    read_strokes_ = steady_.ready() ? std::optional<FrameEdges>(steady_.strokes()) : std::nullopt;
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
