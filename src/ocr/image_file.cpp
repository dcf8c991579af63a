// Image files for recognition, decoded in-process. The decoder library ships its
// implementation in the system library, so only the declarations are included here.
#include <stb/stb_image.h>

#include <memory>

#include "ocr/ocr.hpp"
#include "platform/read_file.hpp"
#include "util/text.hpp"

namespace orlu {

namespace {

// Larger pictures are refused rather than decoded into gigabytes of pixels.
constexpr uint64_t kMaxFileBytes = 256ull << 20;
constexpr int64_t kMaxPixels = 100'000'000;
constexpr int kMaxSide = 32768;

std::string strip_quotes(std::string s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == '"') ++b;
  while (e > b && s[e - 1] == '"') --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string normalize_image_path(std::string_view path) {
  // Blanks inside the quotes count as nothing too, so `" "` is as empty as `""`.
  std::string s(path), prev;
  do {
    prev = s;
    s = strip_quotes(text::trim(s));
  } while (s != prev);
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    bool sep = c == '/' || c == '\\';
    if (sep) {
      if (out.empty() || out.back() != '/') out += '/';
    } else {
      out += c;
    }
  }
  return out;
}

Result<DecodedImage> decode_image_file(const std::string& path) {
  auto read = platform::read_regular_file(path, kMaxFileBytes);
  if (!read) {
    const platform::ReadFailure& f = read.error();
    const char* step = f.step == platform::ReadStep::Lookup ? "open path: "
                       : f.step == platform::ReadStep::Open ? "open stream: "
                                                            : "decode: ";
    return err(step + f.reason);
  }
  std::vector<unsigned char> bytes = std::move(*read);
  if (bytes.empty()) return err("decode: the file is empty");

  int w = 0, h = 0, channels = 0;
  int len = static_cast<int>(bytes.size());
  if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &channels))
    return err(std::string("decode: ") + (stbi_failure_reason() ? stbi_failure_reason() : "unknown image format"));
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || int64_t{w} * h > kMaxPixels)
    return err("bitmap: image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is too large");

  std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(bytes.data(), len, &w, &h, &channels, 4),
                                                 &stbi_image_free);
  if (!rgba)
    return err(std::string("decode: ") + (stbi_failure_reason() ? stbi_failure_reason() : "cannot decode image"));
  DecodedImage img;
  img.width = w;
  img.height = h;
  size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  img.bgra.resize(count * 4);
  const stbi_uc* s = rgba.get();
  for (size_t i = 0; i < count; ++i) {
    img.bgra[i * 4 + 0] = s[i * 4 + 2];
    img.bgra[i * 4 + 1] = s[i * 4 + 1];
    img.bgra[i * 4 + 2] = s[i * 4 + 0];
    img.bgra[i * 4 + 3] = s[i * 4 + 3];
  }
  return img;
}

}  // namespace orlu
