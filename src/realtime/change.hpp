#pragma once
// Change detection for the realtime loop. Game text is strokes: sharp brightness steps
// between neighbouring pixels. The detector keeps, per frame, where those steps are and
// compares them tile by tile with the last frame that was read, so one more typed character or
// a new line of the same length shows as a change, while scenery moving smoothly behind a
// semi-transparent box does not.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture.hpp"
#include "util/geometry.hpp"

namespace orlu {

// A pixel is on a stroke when its brightness (0 to 255) steps by at least kEdgeStep to its
// right or lower neighbour. A stroke pixel came or went between two frames only when the other
// frame has at most kFlatStep there: the soft fringe of a glyph drawn over moving scenery
// wavers around any single threshold, a glyph that appears or goes does not.
inline constexpr int kEdgeStep = 40;
inline constexpr int kFlatStep = 16;
// Tiles are this many pixels square; a tile changed when at least kTileNoiseFloor of its
// stroke pixels came or went.
inline constexpr int kTileSize = 16;
inline constexpr int kTileNoiseFloor = 4;

// How sharp each pixel of a frame is: the larger brightness step to its right or lower
// neighbour, one byte per pixel.
struct FrameEdges {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> step;
};
FrameEdges frame_edges(const CapturedImage& image);

// Tiles whose strokes differ between two frames of one size, as indexes row by row
// (tile columns = ceil(width / kTileSize)). Frames of different sizes differ everywhere,
// reported as the single index 0.
std::vector<uint32_t> changed_tiles(const FrameEdges& a, const FrameEdges& b);

// How the strokes of `b` differ from those of `a`, tile by tile with at least `floor` stroke
// pixels: whether some came (new text) and whether some went (text cleared). Frames of
// different sizes differ both ways.
struct StrokeChange {
  bool came = false, went = false;
  bool any() const { return came || went; }
};
StrokeChange stroke_change(const FrameEdges& a, const FrameEdges& b, uint32_t floor);

// The strokes that stay put over the last three frames: per pixel the middle of its three
// steps. A glyph stays where it was drawn; a flake falling in front of the box or an edge of
// scenery scrolling behind it is somewhere else in each frame, so it is on a stroke in one
// of three frames at most and drops out. Text that comes shows here one frame late.
// A tile of these differs from another when at least kSteadyNoiseFloor of its pixels do: what
// a flake leaves when it moves less than its own size between two frames stays under it.
inline constexpr uint32_t kSteadyNoiseFloor = 8;
// The picture of three frames of one size that keeps, per byte, the middle of its three
// values: the text that stays in all three, without the flakes that fell across it in one.
// Frames of different sizes give the last one.
CapturedImage middle_picture(const CapturedImage& a, const CapturedImage& b, const CapturedImage& c);

// A line of a reading: its text and where it was read, as fractions of the picture.
struct ReadLine {
  std::string text;
  Rect box;
};

// Lines of `now` read from the very pixels a line of the reading `before` was read from take
// that line's text; returns whether any did. The recognizer reads a picture whole, and what it
// makes of one line sways with the rest of it: the game's own button row, unchanged under a
// new line of dialogue, comes out another way each time and would never be known for the
// same row. Pictures of different sizes share no line. A line's pixels are its box and the
// box it had before, a little beyond both; one glyph more or less in them is a change.
bool keep_unchanged_lines(const CapturedImage& before, const std::vector<ReadLine>& read_before,
                          const CapturedImage& now, std::vector<ReadLine>& read_now);

class SteadyStrokes {
 public:
  // Takes the next frame's edges; a frame of another size starts again from it.
  void add(const FrameEdges& edges);
  // Three frames of one size are held.
  bool ready() const { return held_ == 3; }
  // The middle steps of the last three frames; valid when ready.
  const FrameEdges& strokes() const { return steady_; }
  // The last frame changed them (valid when ready and the frame before was, too).
  bool moved() const { return moved_; }
  // They only gained strokes with it: text being typed, not something moving about.
  bool grew() const { return grew_; }
  // The last two frames' strokes are alike tile by tile, as the change detector compares
  // them: nothing at all moves in the box.
  bool still() const { return still_; }
  void clear();

 private:
  FrameEdges frames_[3];
  size_t next_ = 0, held_ = 0;
  FrameEdges steady_;
  bool moved_ = true, still_ = false, grew_ = false;
};

// Runs of pixel rows holding strokes, top to bottom: rows of text, a button row. A column on
// a stroke in most rows (the box's side, a frame) counts in none. Rows are [top, bottom),
// columns [left, right).
struct StrokeBand {
  int32_t top = 0, bottom = 0, left = 0, right = 0;
};
std::vector<StrokeBand> stroke_bands(const FrameEdges& edges);

// Rows of strokes that stay exactly as they are while text above them is typed and cleared,
// line after line: the game's own buttons along the bottom of its box. The recognizer reads
// a button row lying close under the dialogue as more of the dialogue's last row, with no gap
// to split them by, so the picture it is handed has those rows painted over with the box's
// background. Only what lies below the text that changed is learnt: a speaker's name box
// stays while one speaker talks, but above the lines, and a line's finished rows stay while
// the rows under them are typed. A learnt row that changes is forgotten at once.
inline constexpr uint32_t kStillRowSightings = 3;

class StillRows {
 public:
  // Takes the steady strokes of the next frame.
  void add(const FrameEdges& steady);
  // Paints the rows learnt over, each with the background just beside it; returns whether
  // there were any. A picture of another size is left as it is.
  bool paint_over(CapturedImage& picture) const;
  // The rows learnt, as [top, bottom) pixel rows.
  std::vector<std::pair<int32_t, int32_t>> rows() const;
  void clear();

 private:
  struct Band {
    int32_t top = 0, bottom = 0;
    uint32_t seen = 0;  // changes above it that it stayed through
  };
  FrameEdges last_;
  std::vector<Band> bands_;
};

// Decides which frames of one loop are worth reading. A tile that flips between two looks,
// changing back to the one before twice running while every read gave the same text (a
// blinking "next" mark, a cursor), is learnt as noise: later changes that stay inside such tiles are not read again.
// Three things keep it from going blind where the scene never settles (hard-edged scenery scrolling behind a
// see-through box, particles falling in front of it): a tile that only ever changes is never learnt, learnt noise is
// forgotten after kNoiseLifetime and covers at most one tile in kNoiseShare, and a change that stays suppressed for
// kForcedReadAfter is read anyway.
inline constexpr std::chrono::milliseconds kNoiseLifetime{8000};
inline constexpr std::chrono::milliseconds kForcedReadAfter{2000};
inline constexpr size_t kNoiseShare = 8;

class ChangeDetector {
 public:
  using Clock = std::chrono::steady_clock;

  // True when `image` should be read: the first frame, a frame whose strokes differ from the
  // last frame read in a tile not learnt as noise, or one whose change has been suppressed
  // since at least kForcedReadAfter before `now`. Keeps the frame for `read`.
  bool wants_read(const CapturedImage& image, Clock::time_point now = Clock::now());
  // The same, with the frame's edges already worked out.
  bool wants_read(FrameEdges edges, Clock::time_point now);

  // After the frame of the last `wants_read` was read: it becomes the reference. `text` is
  // what the read gave (nullptr when it failed); when it differs from the text of the read
  // before, what was learnt is dropped (text may come next where noise was).
  void read(const std::string* text);

  // Tiles that changed in the frame last offered, outside what was learnt as noise.
  const std::vector<uint32_t>& last_changes() const { return changes_; }
  // Tiles learnt as noise at the moment.
  size_t noise_tiles() const;

 private:
  void forget_noise(size_t tiles);

  bool has_reference_ = false;
  FrameEdges reference_;
  // The frame read before the reference, kept while both reads gave the same text: a tile of
  // a new frame that matches it again has changed and changed back.
  bool has_earlier_ = false;
  FrameEdges earlier_;
  FrameEdges candidate_;
  std::vector<uint32_t> changes_;               // outside the noise, for the stats and tests
  std::vector<Clock::time_point> noise_until_;  // per tile; in the past when not noise
  std::vector<uint8_t> flips_;                  // per tile: changes back in a row
  std::optional<Clock::time_point> suppressed_since_;
  Clock::time_point now_{};
  bool has_text_ = false;
  std::string text_;
};

}  // namespace orlu
