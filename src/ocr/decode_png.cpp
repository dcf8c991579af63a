// PNG through libpng's own conversion to 8-bit BGRA (palettes, grey, 16-bit samples,
// interlacing and gamma included), straight into the picture's pixels.
#include <png.h>

#include "ocr/image_decode.hpp"

namespace orlu::image_decode {

Result<DecodedImage> png(std::span<const uint8_t> bytes) {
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
