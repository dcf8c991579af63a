#pragma once
// Pictures decoded from the bytes of an image file: PNG, JPEG, GIF (its first picture) and
// uncompressed BMP, nothing else. The size is read from the header and checked before any
// pixel is allocated.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "ocr/ocr.hpp"

namespace orlu {

namespace image_limits {
// The reading brings a picture down to a couple of million pixels before it recognises it,
// and holds several copies of it on the way: a picture beyond the largest screens (5K fits)
// would cost hundreds of megabytes and minutes for nothing it could read better.
inline constexpr int64_t kMostPixels = int64_t{1} << 24;
inline constexpr int64_t kMostSide = 16384;
// A file larger than this is no picture of that size in any of the formats read.
inline constexpr uint64_t kMostFileBytes = 64ull << 20;
// Progressive JPEGs are read scan by scan; ordinary encoders write a dozen.
inline constexpr int kMostJpegScans = 100;
}  // namespace image_limits

// Errors start with "decode: " (not a picture of a kind that is read, or damaged) or
// "bitmap: " (a picture too large to read).
Result<DecodedImage> decode_image_bytes(std::span<const uint8_t> bytes);

namespace image_decode {
// Refuses a size before its pixels are allocated: "bitmap: " when too large, "decode: "
// when it has no pixels.
Result<void> check_size(int64_t width, int64_t height);
// An empty picture of that size, every pixel transparent black.
DecodedImage blank(int32_t width, int32_t height);

Result<DecodedImage> png(std::span<const uint8_t> bytes);
Result<DecodedImage> jpeg(std::span<const uint8_t> bytes);
Result<DecodedImage> gif(std::span<const uint8_t> bytes);
Result<DecodedImage> bmp(std::span<const uint8_t> bytes);
}  // namespace image_decode

}  // namespace orlu
