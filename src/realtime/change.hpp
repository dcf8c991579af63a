#pragma once
// Change detection for the realtime loop. Game text is strokes: sharp brightness steps
// between neighbouring pixels. The detector keeps, per frame, where those steps are and
// compares them tile by tile with the last frame that was read, so one more typed character or
// a new line of the same length shows as a change, while scenery moving smoothly behind a
// semi-transparent box does not.
#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture.hpp"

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

// Decides which frames of one loop are worth reading. A change that a read showed to leave
// the text as it was (a blinking "next" mark, a cursor, a sparkle) is learnt: later changes
// that stay inside those tiles are not read again until the text itself changes.
class ChangeDetector {
 public:
  // True when `image` should be read: the first frame, or a frame whose strokes differ from
  // the last frame read in a tile not learnt as noise. Keeps the frame for `read`.
  bool wants_read(const CapturedImage& image);

  // After the frame of the last `wants_read` was read: it becomes the reference. `text` is
  // what the read gave (nullptr when it failed); when it equals the text of the read before,
  // the tiles that changed are learnt as noise, and when it differs, what was learnt is dropped.
  void read(const std::string* text);

  // Tiles that changed in the frame last offered, outside what was learnt as noise.
  const std::vector<uint32_t>& last_changes() const { return changes_; }

 private:
  bool has_reference_ = false;
  FrameEdges reference_;
  FrameEdges candidate_;
  std::vector<uint32_t> changes_;     // outside the noise, for the stats and tests
  std::vector<uint32_t> all_changes_; // every changed tile of the candidate
  std::vector<uint8_t> noise_;        // per tile
  bool has_text_ = false;
  std::string text_;
};

}  // namespace orlu
