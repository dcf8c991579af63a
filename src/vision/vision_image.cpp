/*
 * Turns a captured four-byte-per-pixel picture into a small JPEG in memory. The pixels are first
 * reordered to packed RGB, then shrunk if the longer side is over the limit, then compressed.
 * Shrinking works out the weights for each axis once and applies them in two passes, across and
 * then down, with float values in between so that rounding happens once, at the end.
 */
#include "vision/vision_image.hpp"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace orlu {

RgbImage captured_to_rgb(const CapturedImage& image) {
  RgbImage out;
  out.width = std::max<int32_t>(image.width, 1);
  out.height = std::max<int32_t>(image.height, 1);
  // Widened before multiplying, so that the byte counts are not computed in 32 bits.
  const size_t w = static_cast<size_t>(out.width), h = static_cast<size_t>(out.height);
  out.data.assign(w * h * 3, 0);
  const uint8_t* src = image.data.data();
  const size_t have = image.data.size();
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      size_t s = y * (w * 4) + x * 4;
      // Only three of a pixel's four bytes are read, so a last pixel without its alpha still
      // counts. A skipped pixel keeps the zeros from the assign above.
      if (s + 3 > have) continue;
      uint8_t* d = &out.data[(y * w + x) * 3];
      d[0] = src[s + 2];
      d[1] = src[s + 1];
      d[2] = src[s];
    }
  }
  return out;
}

// 1920x1080 has scale 0.2 and becomes 384x216. At 10000x5 the short side scales to about 0.19,
// rounds to 0 and is raised to 1.
Size2 vision_target_size(int32_t width, int32_t height) {
  int32_t m = std::max(width, height);
  if (m <= kVisionMaxSide) return {width, height};
  float scale = static_cast<float>(kVisionMaxSide) / static_cast<float>(m);
  auto side = [scale](int32_t v) {
    float scaled = std::round(static_cast<float>(v) * scale);  // halves away from zero
    return std::max<int32_t>(static_cast<int32_t>(scaled), 1);
  };
  return {side(width), side(height)};
}

namespace {

// The source samples one destination sample along one axis is made of, and their weights.
struct Taps {
  int32_t first = 0;
  std::vector<float> weights;
};

// A triangle as wide as one destination sample on either side of its centre (never narrower
// than one source sample), edges clamped, weights summing to one.
std::vector<Taps> triangle_taps(int32_t from, int32_t to) {
  // Both sizes must be at least 1, which resize_rgb checks before calling.
  const double scale = static_cast<double>(to) / static_cast<double>(from);
  const double radius = scale < 1 ? 1 / scale : 1;
  std::vector<Taps> out(static_cast<size_t>(to));
  for (int32_t i = 0; i < to; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    // The outermost samples strictly inside the triangle. From 4 to 2, sample 0 has radius 2 and
    // centre 0.5, so lo is -1 and hi is 2; the weights 0.25, 0.75, 0.75, 0.25 become 0.125, 0.375,
    // 0.375, 0.125 after division by their total of 2.
    const auto lo = static_cast<int32_t>(std::floor(centre - radius)) + 1;
    const auto hi = static_cast<int32_t>(std::ceil(centre + radius)) - 1;
    Taps& t = out[static_cast<size_t>(i)];
    t.first = lo;
    double total = 0;
    for (int32_t j = lo; j <= hi; ++j) {
      double w = std::max(0.0, 1 - std::abs(j - centre) / radius);
      t.weights.push_back(static_cast<float>(w));
      total += w;
    }
    for (float& w : t.weights) w = static_cast<float>(w / total);
  }
  return out;
}

// Taps may start at -1 or run past the end; the edge pixel is then read again in place of the
// absent one.
int32_t clamp_index(int32_t i, int32_t size) { return std::clamp<int32_t>(i, 0, size - 1); }

}  // namespace

// Written here rather than taken from the image library: its resampler asserts, and so ends
// the process, for ordinary reductions such as 449 pixels to 384.
Result<RgbImage> resize_rgb(const RgbImage& image, Size2 size) {
  if (image.width < 1 || image.height < 1 || size.width < 1 || size.height < 1 ||
      image.data.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3)
    return err("resize: the image is empty");
  const auto columns = triangle_taps(image.width, size.width);
  const auto rows = triangle_taps(image.height, size.height);
  const size_t in_w = static_cast<size_t>(image.width), out_w = static_cast<size_t>(size.width);

  // Across first, every source row, then down.
  std::vector<float> across(static_cast<size_t>(image.height) * out_w * 3);
  for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
    const uint8_t* src = &image.data[y * in_w * 3];
    float* dst = &across[y * out_w * 3];
    for (size_t x = 0; x < out_w; ++x) {
      const Taps& t = columns[x];
      float sum[3] = {0, 0, 0};
      for (size_t k = 0; k < t.weights.size(); ++k) {
        const uint8_t* p = &src[static_cast<size_t>(clamp_index(t.first + static_cast<int32_t>(k), image.width)) * 3];
        for (int c = 0; c < 3; ++c) sum[c] += t.weights[k] * p[c];
      }
      for (int c = 0; c < 3; ++c) dst[x * 3 + static_cast<size_t>(c)] = sum[c];
    }
  }
  RgbImage out;
  out.width = size.width;
  out.height = size.height;
  out.data.resize(static_cast<size_t>(size.height) * out_w * 3);
  for (size_t y = 0; y < static_cast<size_t>(size.height); ++y) {
    const Taps& t = rows[y];
    // Channels need no separate loop here, as the same offset in each row is the same column and
    // colour.
    for (size_t i = 0; i < out_w * 3; ++i) {
      float sum = 0;
      for (size_t k = 0; k < t.weights.size(); ++k)
        sum +=
            t.weights[k] *
            across[static_cast<size_t>(clamp_index(t.first + static_cast<int32_t>(k), image.height)) * out_w * 3 + i];
      // Float sums can stray slightly from the byte range, so they are clamped before the cast.
      out.data[y * out_w * 3 + i] = static_cast<uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
    }
  }
  return out;
}

Result<std::vector<uint8_t>> encode_jpeg(const RgbImage& image, int quality) {
  tjhandle tj = tjInitCompress();
  if (!tj) return err(std::string("jpeg encode: ") + tjGetErrorStr2(nullptr));
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // The pitch of 0 means rows without gaps. With a null buffer the library allocates the output,
  // which is why it goes back through tjFree on both paths.
  int rc = tjCompress2(tj, image.data.data(), image.width, 0, image.height, TJPF_RGB, &buf, &size, TJSAMP_420, quality,
                       TJFLAG_ACCURATEDCT);
  if (rc != 0) {
    // Copied before the handle is destroyed, since the message may live inside it.
    std::string reason = tjGetErrorStr2(tj);
    tjFree(buf);
    tjDestroy(tj);
    return err("jpeg encode: " + reason);
  }
  std::vector<uint8_t> out(buf, buf + size);
  tjFree(buf);
  tjDestroy(tj);
  return out;
}

Result<std::vector<uint8_t>> vision_jpeg(const CapturedImage& image) {
  RgbImage rgb = captured_to_rgb(image);
  Size2 size = vision_target_size(rgb.width, rgb.height);
  // A picture already within the limit skips the resampling and keeps its exact pixels.
  if (size.width != rgb.width || size.height != rgb.height) {
    ORLU_TRY(rgb, resize_rgb(rgb, size));
  }
  return encode_jpeg(rgb, kVisionJpegQuality);
}

}  // namespace orlu
