#include "ocr/prepare.hpp"

#include <algorithm>
#include <cmath>

namespace orlu::page {

namespace {

// One value per pixel, from its blue, green and red.
template <class Value>
Grey per_pixel(const BitmapView& bitmap, Value value) {
  Grey g;
  g.width = bitmap.width;
  g.height = bitmap.height;
  const size_t n = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height);
  g.px.resize(n);
  uint8_t* out = g.px.data();
  const uint8_t* in = bitmap.bgra;
#pragma omp simd
  for (size_t i = 0; i < n; ++i) out[i] = value(in[i * 4], in[i * 4 + 1], in[i * 4 + 2]);
  return g;
}

}  // namespace

Grey to_grey(const BitmapView& bitmap) {
  return per_pixel(bitmap, [](uint8_t b, uint8_t g, uint8_t r) {
    return static_cast<uint8_t>((19u * b + 183u * g + 54u * r) >> 8);
  });
}

Grey least_channel(const BitmapView& bitmap) {
  return per_pixel(bitmap, [](uint8_t b, uint8_t g, uint8_t r) { return std::min({b, g, r}); });
}

Grey greatest_channel(const BitmapView& bitmap) {
  return per_pixel(bitmap, [](uint8_t b, uint8_t g, uint8_t r) { return std::max({b, g, r}); });
}

Grey inverted(const Grey& g) {
  Grey out = g;
  uint8_t* px = out.px.data();
  const size_t n = out.px.size();
#pragma omp simd
  for (size_t i = 0; i < n; ++i) px[i] = static_cast<uint8_t>(255 - px[i]);
  return out;
}

Grey scaled(const Grey& g, double factor) {
  Grey out;
  out.width = std::max(1, static_cast<int32_t>(std::lround(g.width * factor)));
  out.height = std::max(1, static_cast<int32_t>(std::lround(g.height * factor)));
  out.px.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  const double fx = static_cast<double>(g.width) / out.width, fy = static_cast<double>(g.height) / out.height;
  if (fx <= 1 && fy <= 1) {
    // Enlarging: bilinear between the four nearest pixels.
    std::vector<int32_t> x0(static_cast<size_t>(out.width));
    std::vector<int32_t> wx(static_cast<size_t>(out.width));
    for (int32_t x = 0; x < out.width; ++x) {
      double sx = std::max(0.0, (x + 0.5) * fx - 0.5);
      x0[x] = std::min(static_cast<int32_t>(sx), g.width - 1);
      wx[x] = static_cast<int32_t>((sx - x0[x]) * 256);
    }
    for (int32_t y = 0; y < out.height; ++y) {
      double sy = std::max(0.0, (y + 0.5) * fy - 0.5);
      int32_t y0 = std::min(static_cast<int32_t>(sy), g.height - 1), y1 = std::min(y0 + 1, g.height - 1);
      int32_t wy = static_cast<int32_t>((sy - y0) * 256);
      const uint8_t* r0 = &g.px[static_cast<size_t>(y0) * g.width];
      const uint8_t* r1 = &g.px[static_cast<size_t>(y1) * g.width];
      uint8_t* o = &out.px[static_cast<size_t>(y) * out.width];
      for (int32_t x = 0; x < out.width; ++x) {
        int32_t a = x0[x], b = std::min(a + 1, g.width - 1);
        int32_t top = r0[a] * (256 - wx[x]) + r0[b] * wx[x];
        int32_t bottom = r1[a] * (256 - wx[x]) + r1[b] * wx[x];
        o[x] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + (1 << 15)) >> 16);
      }
    }
    return out;
  }
  // Shrinking: the mean of the source pixels each target pixel covers.
  for (int32_t y = 0; y < out.height; ++y) {
    int32_t sy0 = static_cast<int32_t>(y * fy);
    int32_t sy1 = std::max(sy0 + 1, std::min(g.height, static_cast<int32_t>((y + 1) * fy)));
    uint8_t* o = &out.px[static_cast<size_t>(y) * out.width];
    for (int32_t x = 0; x < out.width; ++x) {
      int32_t sx0 = static_cast<int32_t>(x * fx);
      int32_t sx1 = std::max(sx0 + 1, std::min(g.width, static_cast<int32_t>((x + 1) * fx)));
      uint32_t sum = 0;
      for (int32_t sy = sy0; sy < sy1; ++sy)
        for (int32_t sx = sx0; sx < sx1; ++sx) sum += g.px[static_cast<size_t>(sy) * g.width + sx];
      o[x] = static_cast<uint8_t>(sum / static_cast<uint32_t>((sy1 - sy0) * (sx1 - sx0)));
    }
  }
  return out;
}

namespace {

// The extreme of each window of 2r+1 along the rows, from the extremes of windows of doubling
// width (1, 2, 4, ... up to the widest that fits in one window), the last two of which overlap
// to make up the whole: each step is one pass along a row with no value depending on the one
// before, which the compiler makes vector code of (`omp simd` starts no threads). Rows are
// padded with `neutral` so that every window is whole.
template <class Pick>
void row_extreme(const Grey& in, Grey& out, int r, uint8_t neutral, Pick pick) {
  const int w = in.width, k = 2 * r + 1, m = w + 2 * r;
  std::vector<uint8_t> a(static_cast<size_t>(m)), b(static_cast<size_t>(m));
  for (int32_t y = 0; y < in.height; ++y) {
    const uint8_t* row = &in.px[static_cast<size_t>(y) * static_cast<size_t>(w)];
    std::fill(a.begin(), a.begin() + r, neutral);
    std::copy(row, row + w, a.begin() + r);
    std::fill(a.begin() + r + w, a.end(), neutral);
    // x[i] is the extreme of the padded row from i for `width` values.
    uint8_t* x = a.data();
    uint8_t* z = b.data();
    int width = 1;
    for (; 2 * width <= k; width *= 2) {
      const int n = m - 2 * width + 1;
#pragma omp simd
      for (int i = 0; i < n; ++i) z[i] = pick(x[i], x[i + width]);
      std::swap(x, z);
    }
    uint8_t* o = &out.px[static_cast<size_t>(y) * static_cast<size_t>(w)];
    const int last = k - width;
#pragma omp simd
    for (int i = 0; i < w; ++i) o[i] = pick(x[i], x[i + last]);
  }
}

// Down the columns, a whole row at a time, by van Herk and Gil-Werman's running extremes: in
// blocks of 2r+1 rows the extreme from each block's start forwards and from its end backwards;
// a window spans at most two blocks, so its extreme is that of the backward value at its start
// and the forward one at its end. Rows are contiguous, so this reads the picture in order.
template <class Pick>
void column_extreme(const Grey& in, Grey& out, int r, uint8_t neutral, Pick pick) {
  const int h = in.height, k = 2 * r + 1, m = h + 2 * r;
  const size_t w = static_cast<size_t>(in.width);
  const std::vector<uint8_t> blank(w, neutral);
  auto row = [&](int i) {
    const int y = i - r;
    return y < 0 || y >= h ? blank.data() : &in.px[static_cast<size_t>(y) * w];
  };
  std::vector<uint8_t> f(static_cast<size_t>(m) * w), b(static_cast<size_t>(m) * w);
  auto combine = [&](uint8_t* to, const uint8_t* x, const uint8_t* y) {
#pragma omp simd
    for (size_t j = 0; j < w; ++j) to[j] = pick(x[j], y[j]);
  };
  for (int s = 0; s < m; s += k) {
    const int e = std::min(s + k, m);
    std::copy(row(s), row(s) + w, &f[static_cast<size_t>(s) * w]);
    for (int i = s + 1; i < e; ++i) combine(&f[static_cast<size_t>(i) * w], &f[static_cast<size_t>(i - 1) * w], row(i));
    std::copy(row(e - 1), row(e - 1) + w, &b[static_cast<size_t>(e - 1) * w]);
    for (int i = e - 2; i >= s; --i)
      combine(&b[static_cast<size_t>(i) * w], &b[static_cast<size_t>(i + 1) * w], row(i));
  }
  for (int y = 0; y < h; ++y)
    combine(&out.px[static_cast<size_t>(y) * w], &b[static_cast<size_t>(y) * w],
            &f[static_cast<size_t>(y + 2 * r) * w]);
}

template <class Pick>
Grey extreme(const Grey& g, int radius, uint8_t neutral, Pick pick) {
  if (radius < 1 || g.px.empty()) return g;
  Grey tmp = g, out = g;
  row_extreme(g, tmp, radius, neutral, pick);
  column_extreme(tmp, out, radius, neutral, pick);
  return out;
}

}  // namespace

Grey dilated(const Grey& g, int radius) {
  return extreme(g, radius, 0, [](uint8_t a, uint8_t b) { return std::max(a, b); });
}

Grey eroded(const Grey& g, int radius) {
  return extreme(g, radius, 255, [](uint8_t a, uint8_t b) { return std::min(a, b); });
}

int otsu_threshold(const Grey& g) {
  uint64_t hist[256] = {};
  for (uint8_t v : g.px) ++hist[v];
  const double total = static_cast<double>(g.px.size());
  double sum = 0;
  for (int i = 0; i < 256; ++i) sum += i * static_cast<double>(hist[i]);
  double sum_b = 0, w_b = 0, best = -1;
  int threshold = 127;
  for (int t = 0; t < 256; ++t) {
    w_b += static_cast<double>(hist[t]);
    if (w_b == 0) continue;
    double w_f = total - w_b;
    if (w_f == 0) break;
    sum_b += t * static_cast<double>(hist[t]);
    double m_b = sum_b / w_b, m_f = (sum - sum_b) / w_f;
    double between = w_b * w_f * (m_b - m_f) * (m_b - m_f);
    if (between > best) best = between, threshold = t;
  }
  return threshold;
}

std::vector<Component> components(const Grey& binary, std::vector<int32_t>* label_out) {
  const int32_t w = binary.width, h = binary.height;
  std::vector<int32_t> own;
  std::vector<int32_t>& label = label_out ? *label_out : own;
  label.assign(static_cast<size_t>(w) * static_cast<size_t>(h), -1);
  std::vector<Component> out;
  std::vector<int32_t> stack;
  for (int32_t y0 = 0; y0 < h; ++y0)
    for (int32_t x0 = 0; x0 < w; ++x0) {
      size_t i0 = static_cast<size_t>(y0) * w + x0;
      if (binary.px[i0] != 0 || label[i0] >= 0) continue;
      const int32_t id = static_cast<int32_t>(out.size());
      Component c{x0, y0, x0, y0, 0};
      label[i0] = id;
      stack.push_back(static_cast<int32_t>(i0));
      while (!stack.empty()) {
        int32_t i = stack.back();
        stack.pop_back();
        int32_t x = i % w, y = i / w;
        ++c.pixels;
        c.left = std::min(c.left, x), c.right = std::max(c.right, x);
        c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            int32_t nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            size_t j = static_cast<size_t>(ny) * w + nx;
            if (binary.px[j] == 0 && label[j] < 0) {
              label[j] = id;
              stack.push_back(static_cast<int32_t>(j));
            }
          }
      }
      out.push_back(c);
    }
  return out;
}

bool light_text_likelier(const Grey& g) {
  int t = otsu_threshold(g);
  size_t bright = 0;
  for (uint8_t v : g.px) bright += v > t;
  return bright * 2 < g.px.size();
}

Grey dark_strokes(const Grey& g, int radius) {
  // Closing fills every dark shape narrower than the square; what it filled is the text.
  Grey closed = eroded(dilated(g, radius), radius);
  Grey hat = g;
  const size_t n = hat.px.size();
  uint8_t* h = hat.px.data();
  const uint8_t* c = closed.px.data();
  const uint8_t* o = g.px.data();
#pragma omp simd
  for (size_t i = 0; i < n; ++i) h[i] = static_cast<uint8_t>(c[i] - o[i]);
  // A threshold below Otsu's, meant to keep text of less contrast elsewhere in the picture,
  // read worse on game scenes: it lets their grain through. On a picture without text (an
  // empty dialogue box over soft scenery) Otsu splits grain of a few levels; the floor keeps
  // that out, where the recognizer would take seconds to read thousands of flecks as nothing.
  const uint8_t t = static_cast<uint8_t>(std::max(otsu_threshold(hat), kLeastStrokeContrast));
#pragma omp simd
  for (size_t i = 0; i < n; ++i) h[i] = h[i] > t ? 0 : 255;
  return hat;
}

double stroke_contrast(const Grey& g, int radius) {
  Grey closed = eroded(dilated(g, radius), radius);
  uint64_t hist[256] = {};
  const size_t n = g.px.size();
  for (size_t i = 0; i < n; ++i) ++hist[static_cast<uint8_t>(closed.px[i] - g.px[i])];
  // Text covers more than a hundredth of any rectangle marked around it; where its strokes
  // sink into the ground, what stands out most there is the ground's grain.
  const uint64_t most = std::max<uint64_t>(1, n / 100);
  uint64_t above = 0;
  for (int v = 255; v > 0; --v)
    if ((above += hist[v]) >= most) return v;
  return 0;
}

Grey light_text(const BitmapView& bitmap) {
  // White text stands out from a coloured sprite behind it in the least of the colours; text
  // of a colour (yellow, green) is dark in one of them, and there it sinks into a ground of
  // about that darkness (wood, grass) while that ground's grain stands out as much. Such
  // text is far clearer in the greatest of the colours.
  constexpr int kRadius = 8;
  constexpr double kFarClearer = 2;
  Grey least = inverted(least_channel(bitmap));
  Grey greatest = inverted(greatest_channel(bitmap));
  return stroke_contrast(greatest, kRadius) > kFarClearer * stroke_contrast(least, kRadius) ? greatest : least;
}

int text_height(const Grey& binary, const std::vector<Component>& comps) {
  std::vector<std::pair<int32_t, int64_t>> heights;
  int64_t total = 0;
  for (const auto& c : comps) {
    if (c.height() < 4 || c.pixels < 6 || c.height() >= binary.height * 9 / 10 || c.width() >= binary.width / 2)
      continue;
    heights.push_back({c.height(), c.pixels});
    total += c.pixels;
  }
  if (heights.size() < 2) return 0;
  std::sort(heights.begin(), heights.end());
  int64_t acc = 0;
  for (const auto& [h, n] : heights) {
    acc += n;
    if (acc * 2 >= total) return h;
  }
  return heights.back().first;
}

void remove_non_text(Grey& binary, int text_h, int margin) {
  if (text_h <= 0) return;
  std::vector<int32_t> label;
  auto comps = components(binary, &label);
  std::vector<char> drop(comps.size(), 0);
  for (size_t i = 0; i < comps.size(); ++i) {
    const auto& c = comps[i];
    // A small font set without leading (Flare's dialogue) has characters of one line touching
    // those of the next: two or three of them joined down the lines are as narrow as one,
    // and strokes fill far less of them than of a bar, yet far more than of a frame's corner;
    // nor are they as thin as a frame's side.
    const int64_t box = int64_t{c.width()} * c.height();
    const bool stack = c.width() * 2 >= text_h && c.width() * 2 <= 3 * text_h && c.height() * 2 <= 7 * text_h &&
                       int64_t{c.pixels} * 3 < box * 2 && int64_t{c.pixels} * 5 > box;
    bool tall = c.height() > 3 * text_h && !stack;
    // Frame and rule lines: long, and mostly empty within their bounds.
    bool line = (c.width() > 4 * text_h || c.height() > 4 * text_h) &&
                int64_t{c.pixels} * 100 < int64_t{c.width()} * c.height() * 15;
    bool cut = (c.left <= margin || c.top <= margin || c.right >= binary.width - 1 - margin ||
                c.bottom >= binary.height - 1 - margin) &&
               ((c.height() > 2 * text_h && !stack) || c.width() > 4 * text_h);
    drop[i] = tall || line || cut;
  }
  for (size_t i = 0; i < binary.px.size(); ++i)
    if (label[i] >= 0 && drop[static_cast<size_t>(label[i])]) binary.px[i] = 255;
}

void part_lines(Grey& binary, int text_h) {
  if (text_h <= 0) return;
  const int32_t w = binary.width;
  std::vector<int32_t> ink(static_cast<size_t>(binary.height), 0);
  for (int32_t y = 0; y < binary.height; ++y) {
    const uint8_t* row = &binary.px[static_cast<size_t>(y) * static_cast<size_t>(w)];
    ink[static_cast<size_t>(y)] = static_cast<int32_t>(std::count(row, row + w, uint8_t{0}));
  }
  // A band of rows with ink in each is one line unless it is as tall as two characters or
  // more: lines set without leading are still a character's height apart. It is parted into
  // as few lines of even height as show the sign of it, least ink crossing close by where
  // each line would end, well below the fullest row on either side. Latin text measured by its
  // small letters, and Korean by the parts of its syllables, spans nearly two of them from
  // top to bottom, with a row of little ink through it; that is no second line.
  std::vector<std::pair<int32_t, int32_t>> bands;
  for (int32_t y = 0; y < binary.height;) {
    if (ink[static_cast<size_t>(y)] == 0) {
      ++y;
      continue;
    }
    int32_t end = y;
    while (end < binary.height && ink[static_cast<size_t>(end)] > 0) ++end;
    bands.push_back({y, end});
    y = end;
  }
  // Of the ways to part a band, the one whose shallowest cut is deepest: parting three lines
  // in two puts a cut through the middle of one, where a character's own gaps lie. What is
  // parted is looked at again, for lines of it still run together.
  const int32_t reach = std::max(1, text_h * 15 / 100);
  auto fullest = [&](int32_t from, int32_t to) { return *std::max_element(ink.begin() + from, ink.begin() + to); };
  // Each line holds characters wholly its own: a cut between a line and flecks of the
  // scenery above it (a busy picture read the wrong way round) parts no lines.
  std::vector<Component> comps;
  bool counted = false;
  auto holds_characters = [&](int32_t from, int32_t to) {
    if (!counted) comps = components(binary), counted = true;
    constexpr int kLeast = 3;
    int n = 0;
    for (const auto& c : comps)
      n += c.top >= from && c.bottom < to && c.height() * 10 >= text_h * 6 && c.height() * 2 <= text_h * 3;
    return n >= kLeast;
  };
  while (!bands.empty()) {
    const auto [top, bottom] = bands.back();
    bands.pop_back();
    std::vector<int32_t> best;
    double best_depth = 0.5;  // the least ink of a cut beside the fullest row either side
    for (int32_t lines = 2; lines * text_h <= bottom - top; ++lines) {
      std::vector<int32_t> cuts;
      for (int32_t j = 1; j < lines; ++j) {
        const int32_t end = top + (bottom - top) * j / lines;
        int32_t cut = end;
        for (int32_t y = std::max(top + 1, end - reach); y <= std::min(bottom - 2, end + reach); ++y)
          if (ink[static_cast<size_t>(y)] < ink[static_cast<size_t>(cut)]) cut = y;
        cuts.push_back(cut);
      }
      double depth = 0;
      for (size_t j = 0; j < cuts.size(); ++j) {
        const int32_t from = j == 0 ? top : cuts[j - 1] + 1, to = j + 1 == cuts.size() ? bottom : cuts[j + 1];
        const int32_t beside = std::min(fullest(from, cuts[j]), fullest(cuts[j] + 1, to));
        depth = std::max(depth, static_cast<double>(ink[static_cast<size_t>(cuts[j])]) / std::max(1, beside));
      }
      if (depth > best_depth) continue;
      bool lines_each = true;
      for (size_t j = 0; j <= cuts.size() && lines_each; ++j)
        lines_each = holds_characters(j == 0 ? top : cuts[j - 1] + 1, j == cuts.size() ? bottom : cuts[j]);
      if (lines_each) best_depth = depth, best = cuts;
    }
    if (best.empty()) continue;
    int32_t from = top;
    for (int32_t cut : best) {
      // Two rows, so that no stroke crosses diagonally from one line to the next.
      const int32_t other = ink[static_cast<size_t>(cut) + 1] <= ink[static_cast<size_t>(cut) - 1] ? cut + 1 : cut - 1;
      for (int32_t y : {cut, other}) {
        std::fill_n(binary.px.begin() + static_cast<std::ptrdiff_t>(y) * w, w, uint8_t{255});
        ink[static_cast<size_t>(y)] = 0;
      }
      bands.push_back({from, std::min(cut, other)});
      from = std::max(cut, other) + 1;
    }
    bands.push_back({from, bottom});
  }
}

Prepared prepare(const Grey& dark_text, int target_text_height) {
  // The size is measured with a wide square, which keeps the strokes of large and bold
  // characters whole; the strokes are then taken at the recognizer's size with a square that
  // fits its stroke widths.
  // A stroke that reaches the picture's edge (a crop cut close to a line) has no ground
  // beyond it and would look as wide as the square cut there: the picture is laid in a white
  // frame, as if the ground went on lighter than anything in it. For small text brought up to
  // size the frame stays in what the recognizer reads, which finds a line by the blank
  // around it.
  constexpr int kMeasureRadius = 8, kStrokeRadius = 4;
  constexpr double kLargest = 3.0, kSmallest = 0.5, kMostPixels = 2'000'000;
  Grey b = dark_strokes(framed(dark_text, kMeasureRadius), kMeasureRadius);
  int th = text_height(b, components(b));
  double scale = 1;
  if (th > 0) {
    scale = std::clamp(static_cast<double>(target_text_height) / th, kSmallest, kLargest);
    double px = static_cast<double>(dark_text.width) * dark_text.height * scale * scale;
    if (px > kMostPixels) scale *= std::sqrt(kMostPixels / px);
    // Within a fifth of the size, resampling costs more than it gains.
    if (std::abs(scale - 1) < 0.2) scale = 1;
  }
  const int text_h = static_cast<int>(std::lround(th * scale));
  constexpr int kLeastMargin = 2 * kStrokeRadius, kMostMargin = 32;
  Prepared out;
  out.scale = scale;
  // Large text leaves the recognizer room enough within the rectangle; framed, a box's
  // border along its edge comes out as strokes and is read as dashes beside a short name.
  constexpr double kSmallText = 2;
  out.margin = scale >= kSmallText ? std::clamp(text_h, kLeastMargin, kMostMargin) : 0;
  out.binary = dark_strokes(framed(scale != 1 ? scaled(dark_text, scale) : dark_text, out.margin), kStrokeRadius);
  remove_non_text(out.binary, text_h, out.margin);
  // Brought up to size, a small font's lines set without leading run together; the
  // recognizer reads two such lines as one of garbled, doubled characters.
  if (out.margin > 0) part_lines(out.binary, text_h);
  return out;
}

Grey framed(const Grey& g, int margin, uint8_t value) {
  Grey out;
  out.width = g.width + 2 * margin, out.height = g.height + 2 * margin;
  out.px.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), value);
  for (int32_t y = 0; y < g.height; ++y)
    std::copy_n(g.px.begin() + static_cast<std::ptrdiff_t>(y) * g.width, g.width,
                out.px.begin() + (static_cast<std::ptrdiff_t>(y) + margin) * out.width + margin);
  return out;
}

}  // namespace orlu::page
