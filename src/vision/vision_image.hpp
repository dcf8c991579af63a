#pragma once
// The picture sent to the cloud reader: RGB, at most 384 pixels on its longer side, JPEG.
#include <cstdint>
#include <vector>

#include "capture/capture.hpp"
#include "util/result.hpp"

namespace orlu {

inline constexpr int kVisionMaxSide = 384;
inline constexpr int kVisionJpegQuality = 82;

struct RgbImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> data;  // red, green, blue; rows top-down without gaps
};

// Drops alpha and reorders to RGB. A size below 1 counts as 1; pixels that the buffer does
// not hold are black rather than read from beyond it.
RgbImage captured_to_rgb(const CapturedImage& image);

struct Size2 {
  int32_t width = 0, height = 0;
};

// The size after shrinking: unchanged up to 384 on the longer side, otherwise scaled so
// that side becomes 384 (32-bit float, rounded half away from zero, at least 1).
Size2 vision_target_size(int32_t width, int32_t height);

// Triangle-filter resampling.
Result<RgbImage> resize_rgb(const RgbImage& image, Size2 size);

Result<std::vector<uint8_t>> encode_jpeg(const RgbImage& image, int quality);

// Conversion, shrinking and encoding of one captured picture.
Result<std::vector<uint8_t>> vision_jpeg(const CapturedImage& image);

}  // namespace orlu
