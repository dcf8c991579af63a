#pragma once
// One realtime loop's judgement, frame by frame: which captured frames are read, and what the
// pages are told about each. It keeps no thread of its own; whoever drives it (the task
// runtime in the program, a test frame by frame) hands it each frame and the time it was
// taken.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture.hpp"
#include "ocr/ocr.hpp"
#include "realtime/change.hpp"
#include "realtime/realtime.hpp"

namespace orlu {

struct App;

// What the loop made of a captured frame.
enum class RealtimeVerdict {
  Skip,  // nothing changed since the frame read last (unread, `changed` false)
  Same,  // the text is still what was read, whatever moves around it (unread, `changed` false)
  Wait,  // text is still coming in: look again shortly (unread, `changed` true)
  Read,
};

class RealtimeLoop {
 public:
  using Clock = std::chrono::steady_clock;

  RealtimeLoop(App& app, std::optional<std::string> lang, std::chrono::milliseconds interval);

  // Judges the frame captured at `now`, reads it when it holds new text, and emits the
  // reading (when there is text) and the stats.
  RealtimeVerdict tick(const CapturedImage& frame, Clock::time_point now);

  // When the next frame should be captured, as the last tick decided (an interval after the
  // loop was made, before the first).
  Clock::time_point next_due() const { return next_; }
  const RealtimeStats& stats() const { return stats_; }

 private:
  RealtimeVerdict judge(FrameEdges edges, Clock::time_point now);
  // How long a still box must have stayed before its text is taken to have stopped.
  std::chrono::milliseconds still_wait() const;
  void learn_stall(Clock::duration held);
  void read(const CapturedImage& frame, Clock::time_point now);
  std::vector<OcrLine> read_part(const CapturedImage& picture, int32_t x0, int32_t x1, int32_t y0, int32_t y1);
  bool read_rows_apart(const CapturedImage& picture, const std::vector<StrokeBand>& bands, OcrResult& result);
  bool read_lone_row(const CapturedImage& picture, const std::vector<StrokeBand>& bands, OcrResult& result);

  App& app_;
  std::optional<std::string> lang_;
  std::chrono::milliseconds interval_, settle_tick_;
  Clock::time_point next_;

  RealtimeStats stats_;
  ChangeDetector detector_;
  SteadyStrokes steady_;
  StillRows still_rows_;               // the game's own rows that stay under the text
  std::optional<uint64_t> reference_;  // the hash of the last frame read, for the stats
  // The steady strokes when the frame read last was taken (none when there were too few
  // frames to tell), and how many frames came since.
  std::optional<FrameEdges> read_strokes_;
  FrameEdges read_edges_;  // the strokes of the frame read last, when the steady ones were not yet known
  uint64_t frames_since_read_ = 0;
  // The last three frames, oldest first once three are held.
  std::array<CapturedImage, 3> recent_;
  size_t recent_held_ = 0;
  // The picture read last and its lines, for the lines of the next reading that did not change.
  CapturedImage read_picture_;
  std::vector<ReadLine> read_lines_;
  bool last_skipped_ = false;           // the frame before was like the one read
  uint32_t came_frames_ = 0;            // frames in a row whose steady strokes hold text come since
  Clock::time_point restless_until_{};  // until then, something other than text moves in the box
  bool coming_ = false;                 // text has been coming in since `coming_since_`
  Clock::time_point coming_since_{};
  uint32_t coming_frames_ = 0;  // frames judged since then
  // The frame judged last is read because text came in for long without settling, and how
  // many such readings in a row gave text that did not hold.
  bool stuck_read_ = false;
  uint32_t stuck_misses_ = 0;
  // When the box last moved (its strokes differed from the frame before), whether it was
  // still at the frame before, and when that frame was taken.
  Clock::time_point moved_at_{}, last_frame_at_{};
  Clock::time_point steady_moved_at_{};  // when the steady strokes last moved
  bool held_still_ = false;
  // The longest the game held still between two pictures of a line it went on typing,
  // over its last few pauses.
  std::array<std::chrono::milliseconds, 8> stalls_{};
  size_t next_stall_ = 0;
  // The text read last and how long the box had held still when it was read.
  std::string read_text_;
  Clock::duration last_read_held_{};
};

}  // namespace orlu
