// Image files for recognition, read whole and decoded in-process.
#include "ocr/image_decode.hpp"
#include "ocr/ocr.hpp"
#include "platform/read_file.hpp"
#include "util/text.hpp"

namespace orlu {

namespace {

// Each end is stripped on its own, so an unpaired quote goes too, while quotes inside stay. Text
// of quotes alone comes out empty.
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
  // One pass can bare more to strip: `" a.png "` loses its quotes first, its blanks in the second
  // pass, and the third changes nothing and ends the loop.
  do {
    prev = s;
    s = strip_quotes(text::trim(s));
  } while (s != prev);
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    bool sep = c == '/' || c == '\\';
    if (sep) {
      // A run of either separator becomes one slash: `C:\\a/\b` gives `C:/a/b`.
      if (out.empty() || out.back() != '/') out += '/';
    } else {
      out += c;
    }
  }
  return out;
}

Result<DecodedImage> decode_image_file(const std::string& path) {
  auto read = platform::read_regular_file(path, image_limits::kMostFileBytes);
  if (!read) {
    const platform::ReadFailure& f = read.error();
    // Failures past lookup and opening share the decoders' own prefix.
    const char* step = f.step == platform::ReadStep::Lookup ? "open path: "
                       : f.step == platform::ReadStep::Open ? "open stream: "
                                                            : "decode: ";
    return err(step + f.reason);
  }
  return decode_image_bytes(*read);
}

}  // namespace orlu
