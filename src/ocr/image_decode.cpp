/*
 * Picks a decoder by the leading bytes of the data, so a file's name plays no part. The decoders'
 * shared steps are here too, and their order matters: `png` passes the header's size to
 * `check_size` before `blank`, which allocates whatever it is asked for.
 */
#include "ocr/image_decode.hpp"

#include <cstring>

namespace orlu {

namespace image_decode {

Result<void> check_size(int64_t width, int64_t height) {
  using namespace image_limits;
  if (width < 1 || height < 1)
    return err("decode: the picture has no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ")");
  // Sides are tested before the product, which therefore stays within 2^28. 16384x1024 is exactly
  // 2^24 pixels and passes; 16384x1025 is refused.
  if (width > kMostSide || height > kMostSide || width * height > kMostPixels)
    return err("bitmap: image of " + std::to_string(width) + "x" + std::to_string(height) +
               " pixels is too large (at most " + std::to_string(kMostPixels) + " pixels and " +
               std::to_string(kMostSide) + " on a side are read)");
  return {};
}

DecodedImage blank(int32_t width, int32_t height) {
  DecodedImage img;
  img.width = width;
  img.height = height;
  img.bgra.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  return img;
}

}  // namespace image_decode

Result<DecodedImage> decode_image_bytes(std::span<const uint8_t> bytes) {
  auto starts = [&](const char* magic, size_t n) {
    // The length test comes first, so a file shorter than the signature is never read past its
    // end.
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
  };
  if (bytes.empty()) return err("decode: the file is empty");
  if (starts("\x89PNG\r\n\x1a\n", 8)) return image_decode::png(bytes);
  if (starts("\xff\xd8\xff", 3)) return image_decode::jpeg(bytes);
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return image_decode::gif(bytes);
  if (starts("BM", 2)) return image_decode::bmp(bytes);
  return err("decode: not a PNG, JPEG, GIF or BMP picture");
}

}  // namespace orlu
