#include "realtime/change.hpp"

#include <algorithm>
#include <cstdlib>

namespace orlu {

namespace {

uint32_t tile_columns(int32_t width) { return static_cast<uint32_t>((width + kTileSize - 1) / kTileSize); }

}  // namespace

FrameEdges frame_edges(const CapturedImage& image) {
  FrameEdges out;
  const int64_t W = image.width, H = image.height;
  if (W <= 0 || H <= 0 || image.data.size() < static_cast<size_t>(W * H * 4)) return out;
  out.width = image.width;
  out.height = image.height;
  out.step.assign(static_cast<size_t>(W * H), 0);
  // Two rows of brightness at a time: this one and the next, so each pixel is compared with
  // its right and lower neighbours in one pass.
  std::vector<int> cur(static_cast<size_t>(W)), next(static_cast<size_t>(W));
  auto brightness_row = [&](int64_t y, std::vector<int>& row) {
    const uint8_t* p = image.data.data() + static_cast<size_t>(y * W * 4);
    for (int64_t x = 0; x < W; ++x, p += 4) row[static_cast<size_t>(x)] = (19 * p[0] + 183 * p[1] + 54 * p[2]) >> 8;
  };
  brightness_row(0, cur);
  for (int64_t y = 0; y < H; ++y) {
    bool has_next = y + 1 < H;
    if (has_next) brightness_row(y + 1, next);
    uint8_t* m = out.step.data() + static_cast<size_t>(y * W);
    for (int64_t x = 0; x < W; ++x) {
      int v = cur[static_cast<size_t>(x)];
      int right = x + 1 < W ? std::abs(cur[static_cast<size_t>(x + 1)] - v) : 0;
      int below = has_next ? std::abs(next[static_cast<size_t>(x)] - v) : 0;
      m[x] = static_cast<uint8_t>(std::max(right, below));
    }
    std::swap(cur, next);
  }
  return out;
}

std::vector<uint32_t> changed_tiles(const FrameEdges& a, const FrameEdges& b) {
  if (a.width != b.width || a.height != b.height) return {0};
  const uint32_t cols = tile_columns(a.width);
  const uint32_t rows = static_cast<uint32_t>((a.height + kTileSize - 1) / kTileSize);
  std::vector<uint32_t> diff(static_cast<size_t>(cols) * rows, 0);
  const size_t W = static_cast<size_t>(a.width);
  for (size_t y = 0; y < static_cast<size_t>(a.height); ++y) {
    const uint8_t* pa = a.step.data() + y * W;
    const uint8_t* pb = b.step.data() + y * W;
    uint32_t* drow = diff.data() + (y / kTileSize) * cols;
    for (size_t x = 0; x < W; ++x) {
      bool came_or_went = (pa[x] >= kEdgeStep && pb[x] <= kFlatStep) || (pb[x] >= kEdgeStep && pa[x] <= kFlatStep);
      drow[x / kTileSize] += came_or_went ? 1 : 0;
    }
  }
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < diff.size(); ++i)
    if (diff[i] >= static_cast<uint32_t>(kTileNoiseFloor)) out.push_back(i);
  return out;
}

bool ChangeDetector::wants_read(const CapturedImage& image) {
  candidate_ = frame_edges(image);
  changes_.clear();
  all_changes_.clear();
  if (!has_reference_) return true;
  bool resized = candidate_.width != reference_.width || candidate_.height != reference_.height;
  all_changes_ = changed_tiles(reference_, candidate_);
  for (uint32_t tile : all_changes_)
    if (resized || tile >= noise_.size() || !noise_[tile]) changes_.push_back(tile);
  return !changes_.empty();
}

void ChangeDetector::read(const std::string* text) {
  bool resized = !has_reference_ || candidate_.width != reference_.width || candidate_.height != reference_.height;
  size_t tiles = static_cast<size_t>(tile_columns(candidate_.width)) *
                 static_cast<size_t>((candidate_.height + kTileSize - 1) / kTileSize);
  if (resized) noise_.assign(tiles, 0);
  if (text && has_text_ && *text == text_ && !resized) {
    for (uint32_t tile : all_changes_) noise_[tile] = 1;
  } else {
    // The text moved on (or is unknown): what looked like noise may be where text goes next.
    noise_.assign(tiles, 0);
  }
  has_text_ = text != nullptr;
  if (text) text_ = *text;
  reference_ = std::move(candidate_);
  candidate_ = FrameEdges{};
  has_reference_ = true;
}

}  // namespace orlu
