// Feeds arbitrary bytes to the decoding of image files: nothing may crash, read or write out
// of bounds, or hit undefined behaviour, and a picture that decodes holds what its size says.
#include <cstdint>
#include <cstdlib>

#include "ocr/image_decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto img = orlu::decode_image_bytes({data, size});
  if (img) {
    const auto& p = *img;
    if (p.width < 1 || p.height < 1 || p.bgra.size() != static_cast<size_t>(p.width) * p.height * 4) std::abort();
    if (int64_t{p.width} * p.height > orlu::image_limits::kMostPixels) std::abort();
  }
  return 0;
}
