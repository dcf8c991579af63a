// PNG through libpng's own conversion to 8-bit BGRA (palettes, grey, 16-bit samples,
// interlacing and gamma included), straight into the picture's pixels.
#include <png.h>

#include <cstring>

#include "ocr/image_decode.hpp"

namespace orlu::image_decode {

namespace {

uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// libpng sizes a chunk's buffer by the length the chunk claims: every chunk up to the end is
// checked against the bytes that are really there first.
bool chunks_fit(std::span<const uint8_t> bytes) {
  size_t at = 8;
  while (bytes.size() - at >= 12) {
    const uint32_t length = be32(bytes.data() + at);
    if (length > 0x7fffffffu || length > bytes.size() - at - 12) return false;
    const bool end = std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0;
    at += 12 + size_t{length};
    if (end) return true;
  }
  return false;
}

}  // namespace

Result<DecodedImage> png(std::span<const uint8_t> bytes) {
  if (!chunks_fit(bytes)) return err("decode: the PNG file is cut short or a chunk runs past its end");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Frees what libpng holds on every way out; it is safe on an image already freed.
  struct Release {
    png_image* image;
    ~Release() { png_image_free(image); }
  } release{&image};
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return err(std::string("decode: ") + image.message);
  if (auto ok = check_size(image.width, image.height); !ok) return err(ok.error());
  // Samples of 16 bits with nothing said of their gamma are taken as the screen's, as they
  // are at 8 bits, not as linear light (which would brighten every mid-tone).
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  image.format = PNG_FORMAT_BGRA;
  DecodedImage img = blank(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height));
  if (!png_image_finish_read(&image, nullptr, img.bgra.data(), 0, nullptr))
    return err(std::string("decode: ") + image.message);
  return img;
}

}  // namespace orlu::image_decode
