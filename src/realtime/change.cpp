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

namespace {

uint32_t tile_rows(int32_t height) { return static_cast<uint32_t>((height + kTileSize - 1) / kTileSize); }

// Stroke pixels that came or went, per tile, between two frames of one size.
std::vector<uint32_t> tile_differences(const FrameEdges& a, const FrameEdges& b) {
  const uint32_t cols = tile_columns(a.width);
  std::vector<uint32_t> diff(static_cast<size_t>(cols) * tile_rows(a.height), 0);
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
  return diff;
}

bool same_size(const FrameEdges& a, const FrameEdges& b) { return a.width == b.width && a.height == b.height; }

}  // namespace

std::vector<uint32_t> changed_tiles(const FrameEdges& a, const FrameEdges& b) {
  if (!same_size(a, b)) return {0};
  std::vector<uint32_t> diff = tile_differences(a, b);
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < diff.size(); ++i)
    if (diff[i] >= static_cast<uint32_t>(kTileNoiseFloor)) out.push_back(i);
  return out;
}

StrokeChange stroke_change(const FrameEdges& a, const FrameEdges& b, uint32_t floor) {
  if (!same_size(a, b)) return {true, true};
  const uint32_t cols = tile_columns(a.width);
  const size_t tiles = static_cast<size_t>(cols) * tile_rows(a.height);
  std::vector<uint32_t> came(tiles, 0), went(tiles, 0);
  const size_t W = static_cast<size_t>(a.width);
  for (size_t y = 0; y < static_cast<size_t>(a.height); ++y) {
    const uint8_t* pa = a.step.data() + y * W;
    const uint8_t* pb = b.step.data() + y * W;
    const size_t row = (y / kTileSize) * cols;
    for (size_t x = 0; x < W; ++x) {
      came[row + x / kTileSize] += pb[x] >= kEdgeStep && pa[x] <= kFlatStep ? 1 : 0;
      went[row + x / kTileSize] += pa[x] >= kEdgeStep && pb[x] <= kFlatStep ? 1 : 0;
    }
  }
  StrokeChange out;
  for (size_t i = 0; i < tiles; ++i) {
    out.came = out.came || came[i] >= floor;
    out.went = out.went || went[i] >= floor;
  }
  return out;
}

CapturedImage middle_picture(const CapturedImage& a, const CapturedImage& b, const CapturedImage& c) {
  auto same = [&](const CapturedImage& x) {
    return x.width == c.width && x.height == c.height && x.data.size() == c.data.size();
  };
  if (!same(a) || !same(b)) return c;
  CapturedImage out = c;
  const uint8_t* pa = a.data.data();
  const uint8_t* pb = b.data.data();
  const uint8_t* pc = c.data.data();
  uint8_t* po = out.data.data();
  for (size_t i = 0, n = out.data.size(); i < n; ++i)
    po[i] = std::max(std::min(pa[i], pb[i]), std::min(std::max(pa[i], pb[i]), pc[i]));
  return out;
}

namespace {

using Box = PixelRect;

int64_t area(const Box& b) { return int64_t{std::max(0, b.right - b.left)} * std::max(0, b.bottom - b.top); }

Box pixel_box(const Rect& r, int32_t width, int32_t height) {
  return Box{fraction_to_pixel(r.x, width), fraction_to_pixel(r.y, height), fraction_to_pixel(r.x + r.w, width),
             fraction_to_pixel(r.y + r.h, height)};
}

int64_t common(const Box& a, const Box& b) {
  return area(
      Box{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)});
}

double overlap(const Box& a, const Box& b) {
  int64_t both = common(a, b);
  int64_t either = area(a) + area(b) - both;
  return either > 0 ? static_cast<double>(both) / static_cast<double>(either) : 0.0;
}

// How much of the smaller box lies in the other: a row the recognizer read only part of,
// or in two pieces, lies in the box it had whole.
double containment(const Box& a, const Box& b) {
  int64_t smaller = std::min(area(a), area(b));
  return smaller > 0 ? static_cast<double>(common(a, b)) / static_cast<double>(smaller) : 0.0;
}

// A pixel differs when a channel moved by more than this; a line is unchanged when at most
// one pixel in kUnchangedShare of its area (and never more than a few) does, fewer than the
// stroke pixels of the smallest glyph.
constexpr int kPixelStep = 24;
constexpr int64_t kUnchangedShare = 2000;
constexpr int64_t kUnchangedMost = 12;
// Two boxes are one line's when they overlap by this much of their union.
constexpr double kSameBox = 0.5;
// Or when one lies in the other by this much.
constexpr double kWithinBox = 0.8;
constexpr int32_t kMargin = 3;

bool unchanged(const CapturedImage& a, const CapturedImage& b, Box box) {
  box = Box{std::max(0, box.left - kMargin), std::max(0, box.top - kMargin), std::min(a.width, box.right + kMargin),
            std::min(a.height, box.bottom + kMargin)};
  const int64_t allowed = std::min(kUnchangedMost, area(box) / kUnchangedShare);
  int64_t differ = 0;
  for (int32_t y = box.top; y < box.bottom; ++y) {
    const size_t row = (static_cast<size_t>(y) * static_cast<size_t>(a.width)) * 4;
    for (int32_t x = box.left; x < box.right; ++x) {
      const size_t i = row + static_cast<size_t>(x) * 4;
      for (size_t c = 0; c < 3; ++c) {
        if (std::abs(int{a.data[i + c]} - int{b.data[i + c]}) > kPixelStep) {
          if (++differ > allowed) return false;
          break;
        }
      }
    }
  }
  return true;
}

}  // namespace

bool keep_unchanged_lines(const CapturedImage& before, const std::vector<ReadLine>& read_before,
                          const CapturedImage& now, std::vector<ReadLine>& read_now) {
  const size_t size = static_cast<size_t>(now.width) * static_cast<size_t>(now.height) * 4;
  if (before.width != now.width || before.height != now.height || before.data.size() != size || now.data.size() != size)
    return false;
  std::vector<bool> taken(read_before.size(), false);
  std::vector<bool> piece(read_now.size(), false);  // of a row another line of now took
  bool kept = false;
  for (size_t n = 0; n < read_now.size(); ++n) {
    ReadLine& line = read_now[n];
    Box box = pixel_box(line.box, now.width, now.height);
    // The line before that shares most of this one's box, or failing that, the one it lies
    // in or that lies in it.
    size_t best = read_before.size();
    double best_overlap = kSameBox, best_within = kWithinBox;
    bool by_overlap = false;
    for (size_t i = 0; i < read_before.size(); ++i) {
      Box old = pixel_box(read_before[i].box, now.width, now.height);
      double o = overlap(box, old), w = containment(box, old);
      if (!taken[i] && o >= best_overlap) {
        best = i;
        best_overlap = o;
        by_overlap = true;
      } else if (!by_overlap && w >= best_within) {
        best = i;
        best_within = w;
      }
    }
    if (best == read_before.size()) continue;
    Box old = pixel_box(read_before[best].box, now.width, now.height);
    Box both{std::min(box.left, old.left), std::min(box.top, old.top), std::max(box.right, old.right),
             std::max(box.bottom, old.bottom)};
    if (!unchanged(before, now, both)) continue;
    if (taken[best]) {
      // Another piece of a row that stayed: the row's text is already there.
      piece[n] = kept = true;
      continue;
    }
    taken[best] = true;
    if (line.text != read_before[best].text) {
      line.text = read_before[best].text;
      line.box = read_before[best].box;
      kept = true;
    }
  }
  size_t at = 0;
  for (size_t n = 0; n < read_now.size(); ++n) {
    if (piece[n]) continue;
    if (at != n) read_now[at] = std::move(read_now[n]);
    ++at;
  }
  read_now.resize(at);
  return kept;
}

void SteadyStrokes::clear() {
  for (auto& f : frames_) f = FrameEdges{};
  next_ = held_ = 0;
  steady_ = FrameEdges{};
  moved_ = true;
  still_ = grew_ = false;
}

void SteadyStrokes::add(const FrameEdges& edges) {
  const FrameEdges& last = frames_[(next_ + 2) % 3];
  if (held_ > 0 && !same_size(last, edges)) clear();
  still_ = held_ > 0 && changed_tiles(frames_[(next_ + 2) % 3], edges).empty();
  frames_[next_] = edges;
  next_ = (next_ + 1) % 3;
  held_ = std::min<size_t>(held_ + 1, 3);
  if (held_ < 3) {
    moved_ = true;
    grew_ = false;
    return;
  }
  FrameEdges steady;
  steady.width = edges.width;
  steady.height = edges.height;
  steady.step.resize(edges.step.size());
  const uint8_t* a = frames_[0].step.data();
  const uint8_t* b = frames_[1].step.data();
  const uint8_t* c = frames_[2].step.data();
  for (size_t i = 0, n = steady.step.size(); i < n; ++i)
    steady.step[i] = std::max(std::min(a[i], b[i]), std::min(std::max(a[i], b[i]), c[i]));
  const StrokeChange change =
      steady_.step.empty() ? StrokeChange{true, true} : stroke_change(steady_, steady, kSteadyNoiseFloor);
  moved_ = change.any();
  grew_ = change.came && !change.went;
  steady_ = std::move(steady);
}

size_t ChangeDetector::noise_tiles() const {
  return static_cast<size_t>(
      std::count_if(noise_until_.begin(), noise_until_.end(), [this](Clock::time_point t) { return t > now_; }));
}

void ChangeDetector::forget_noise(size_t tiles) {
  noise_until_.assign(tiles, Clock::time_point{});
  flips_.assign(tiles, 0);
  has_earlier_ = false;
  suppressed_since_.reset();
}

bool ChangeDetector::wants_read(const CapturedImage& image, Clock::time_point now) {
  return wants_read(frame_edges(image), now);
}

bool ChangeDetector::wants_read(FrameEdges edges, Clock::time_point now) {
  now_ = now;
  candidate_ = std::move(edges);
  changes_.clear();
  if (!has_reference_) return true;
  if (!same_size(candidate_, reference_)) {
    changes_.push_back(0);
    return true;
  }
  const auto floor = static_cast<uint32_t>(kTileNoiseFloor);
  std::vector<uint32_t> diff = tile_differences(reference_, candidate_);
  std::vector<uint32_t> back;  // against the read before the reference, worked out when needed
  size_t learnt = noise_tiles();
  const size_t cap = std::max<size_t>(2, diff.size() / kNoiseShare);
  bool suppressed = false;
  for (uint32_t tile = 0; tile < diff.size(); ++tile) {
    if (diff[tile] < floor) continue;
    if (noise_until_[tile] > now) {
      suppressed = true;
      continue;
    }
    if (has_earlier_) {
      if (back.empty()) back = tile_differences(earlier_, candidate_);
      if (back[tile] < floor) {
        // Changed back to the look before. Twice in a row, it flips between two looks.
        if (flips_[tile] < 255) ++flips_[tile];
        if (flips_[tile] >= 2 && learnt < cap) {
          // Once it lapses, the tile proves itself again before it is trusted as noise.
          noise_until_[tile] = now + kNoiseLifetime;
          flips_[tile] = 0;
          ++learnt;
          suppressed = true;
          continue;
        }
      } else {
        flips_[tile] = 0;
      }
    }
    changes_.push_back(tile);
  }
  if (!changes_.empty()) return true;
  if (!suppressed) {
    suppressed_since_.reset();
    return false;
  }
  // What the noise hides may be text typed where a mark blinked: not hidden for long.
  if (!suppressed_since_) suppressed_since_ = now;
  return now - *suppressed_since_ >= kForcedReadAfter;
}

void ChangeDetector::read(const std::string* text) {
  const size_t tiles = static_cast<size_t>(tile_columns(candidate_.width)) * tile_rows(candidate_.height);
  bool same_text = text && has_text_ && *text == text_;
  if (!has_reference_ || !same_size(candidate_, reference_) || !same_text) {
    // The text moved on (or is unknown): what looked like noise may be where text goes next.
    forget_noise(tiles);
  } else {
    earlier_ = std::move(reference_);
    has_earlier_ = true;
    suppressed_since_.reset();
  }
  has_text_ = text != nullptr;
  if (text) text_ = *text;
  reference_ = std::move(candidate_);
  candidate_ = FrameEdges{};
  has_reference_ = true;
}

}  // namespace orlu

namespace orlu {

namespace {

// A row holds strokes when it has at least this many stroke pixels more than the emptiest row.
constexpr uint32_t kRowStrokes = 2;
// Rows of strokes fewer than this many pixels apart are one band: a glyph row with its marks.
constexpr int32_t kBandGap = 3;
// A change above a band counts when at least this many stroke pixels came or went in it: a
// glyph typed or cleared, not what a flake leaves behind in the steady strokes.
constexpr uint32_t kTextChange = 24;
// A learnt row is painted over this many pixels beyond its strokes, for their soft fringe.
constexpr int32_t kPaintMargin = 2;

struct RowRun {
  int32_t top = 0, bottom = 0;
  uint32_t sum = 0;  // of the per-row figure over the run
};

// Runs of rows whose figure is above `floor`, joined across gaps under kBandGap.
std::vector<RowRun> runs_of(const std::vector<uint32_t>& per_row, uint32_t floor) {
  std::vector<RowRun> out;
  for (int32_t y = 0; y < static_cast<int32_t>(per_row.size()); ++y) {
    const uint32_t v = per_row[static_cast<size_t>(y)];
    if (v <= floor) continue;
    if (!out.empty() && y - out.back().bottom < kBandGap) {
      out.back().bottom = y + 1;
      out.back().sum += v;
    } else {
      out.push_back(RowRun{y, y + 1, v});
    }
  }
  return out;
}

uint32_t sum_rows(const std::vector<uint32_t>& per_row, int32_t top, int32_t bottom) {
  uint32_t s = 0;
  for (int32_t y = std::max(0, top); y < std::min<int32_t>(bottom, static_cast<int32_t>(per_row.size())); ++y)
    s += per_row[static_cast<size_t>(y)];
  return s;
}

}  // namespace

std::vector<StrokeBand> stroke_bands(const FrameEdges& edges) {
  const auto W = static_cast<size_t>(edges.width), H = static_cast<size_t>(edges.height);
  if (W == 0 || H == 0 || edges.step.size() != W * H) return {};
  // A column on a stroke in most rows is an edge running down the picture (the box's side,
  // a frame): it would make every row one band.
  std::vector<uint32_t> down(W, 0);
  for (size_t y = 0; y < H; ++y) {
    const uint8_t* b = edges.step.data() + y * W;
    for (size_t x = 0; x < W; ++x) down[x] += b[x] >= kEdgeStep ? 1 : 0;
  }
  std::vector<uint8_t> across(W);
  for (size_t x = 0; x < W; ++x) across[x] = down[x] * 2 <= H ? 1 : 0;
  std::vector<uint32_t> strokes(H, 0);
  for (size_t y = 0; y < H; ++y) {
    const uint8_t* b = edges.step.data() + y * W;
    for (size_t x = 0; x < W; ++x) strokes[y] += b[x] >= kEdgeStep && across[x] ? 1 : 0;
  }
  const uint32_t emptiest = *std::min_element(strokes.begin(), strokes.end());
  std::vector<StrokeBand> out;
  for (const RowRun& r : runs_of(strokes, emptiest + kRowStrokes - 1)) {
    StrokeBand band{r.top, r.bottom, edges.width, 0};
    for (int32_t y = r.top; y < r.bottom; ++y) {
      const uint8_t* b = edges.step.data() + static_cast<size_t>(y) * W;
      for (int32_t x = 0; x < edges.width; ++x)
        if (b[x] >= kEdgeStep && across[static_cast<size_t>(x)]) {
          band.left = std::min(band.left, x);
          band.right = std::max(band.right, x + 1);
        }
    }
    out.push_back(band);
  }
  return out;
}

void StillRows::clear() {
  last_ = FrameEdges{};
  bands_.clear();
}

void StillRows::add(const FrameEdges& steady) {
  if (last_.step.empty() || !same_size(last_, steady)) {
    bands_.clear();
    last_ = steady;
    return;
  }
  const auto W = static_cast<size_t>(steady.width), H = static_cast<size_t>(steady.height);
  std::vector<uint32_t> changed(H, 0), went(H, 0);
  for (size_t y = 0; y < H; ++y) {
    const uint8_t* a = last_.step.data() + y * W;
    const uint8_t* b = steady.step.data() + y * W;
    uint32_t c = 0, w = 0;
    for (size_t x = 0; x < W; ++x) {
      c += b[x] >= kEdgeStep && a[x] <= kFlatStep ? 1 : 0;
      w += a[x] >= kEdgeStep && b[x] <= kFlatStep ? 1 : 0;
    }
    changed[y] = c + w;
    went[y] = w;
  }
  last_ = steady;
  // A learnt row that moves was no furniture, or the game changed it: it is read again.
  std::erase_if(bands_, [&](const Band& b) { return sum_rows(changed, b.top, b.bottom) >= kSteadyNoiseFloor; });
  // The text that changed highest up; only rows below it are told anything by this frame,
  // and only by text typed: where strokes also went, a picture above the box may have
  // changed (a sprite's new look) over a line's finished rows.
  int32_t below = -1;
  for (const RowRun& r : runs_of(changed, 0)) {
    if (r.sum < kTextChange) continue;
    if (sum_rows(went, r.top, r.bottom) >= kSteadyNoiseFloor) return;
    if (below < 0) below = r.bottom;
  }
  if (below < 0) return;
  for (const StrokeBand& r : stroke_bands(steady)) {
    if (r.top <= below || sum_rows(changed, r.top, r.bottom) >= kSteadyNoiseFloor) continue;
    auto same = std::find_if(bands_.begin(), bands_.end(), [&](const Band& b) {
      return std::abs(b.top - r.top) <= 1 && std::abs(b.bottom - r.bottom) <= 1;
    });
    if (same == bands_.end()) {
      bands_.push_back(Band{r.top, r.bottom, 1});
    } else {
      same->top = r.top;
      same->bottom = r.bottom;
      ++same->seen;
    }
  }
}

std::vector<std::pair<int32_t, int32_t>> StillRows::rows() const {
  // Text typed onto a learnt row (a line wrapped onto a row where a see-through box shows a
  // ledge of the scenery behind it) may change too few of the row's own pixels to forget it,
  // but joins it into a band of strokes of its own: only a row that still stands alone is the
  // row learnt.
  const std::vector<StrokeBand> now = stroke_bands(last_);
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const Band& b : bands_) {
    const bool alone = std::any_of(now.begin(), now.end(), [&](const StrokeBand& r) {
      return std::abs(b.top - r.top) <= 1 && std::abs(b.bottom - r.bottom) <= 1;
    });
    if (b.seen >= kStillRowSightings && alone) out.emplace_back(b.top, b.bottom);
  }
  return out;
}

bool StillRows::paint_over(CapturedImage& picture) const {
  if (picture.width != last_.width || picture.height != last_.height ||
      picture.data.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4)
    return false;
  const auto W = static_cast<size_t>(picture.width);
  bool painted = false;
  for (auto [top, bottom] : rows()) {
    const int32_t y0 = std::max(0, top - kPaintMargin), y1 = std::min(picture.height, bottom + kPaintMargin);
    // Each column takes the box's own colour just above the row (below it at the top edge),
    // so the box's shading stays and no edge is left where the row was.
    const int32_t from = y0 > 0 ? y0 - 1 : y1 < picture.height ? y1 : -1;
    if (from < 0) continue;
    const uint8_t* src = picture.data.data() + static_cast<size_t>(from) * W * 4;
    for (int32_t y = y0; y < y1; ++y) std::copy_n(src, W * 4, picture.data.data() + static_cast<size_t>(y) * W * 4);
    painted = true;
  }
  return painted;
}

}  // namespace orlu
