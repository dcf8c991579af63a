#pragma once
// On-device text recognition: the recognizer chosen by language tag, the engine's lines
// and words turned into boxes that are fractions of the image, and image files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture.hpp"
#include "platform/ocr_engine.hpp"
#include "util/geometry.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu {

struct App;
class TargetState;

struct OcrWord {
  std::string text;
  Rect bbox;
};

struct OcrLine {
  std::string text;
  Rect bbox;
  std::vector<OcrWord> words;
};

struct OcrResult {
  std::string text;
  uint64_t lines = 0;
  std::string lang;
  std::string region_id = "r0";
  std::vector<OcrLine> line_boxes;
  Rect captured{0, 0, 1, 1};
};

void to_json(Json& j, const OcrWord& w);
void to_json(Json& j, const OcrLine& l);
void to_json(Json& j, const OcrResult& r);

// The tags of the installed recognizers; empty when none or when the engine cannot say.
std::vector<std::string> installed_recognizer_tags(App& app);

// The installed tag that serves `tag`: equal ignoring ASCII case, or beginning with it.
std::optional<std::string> matching_recognizer(const std::vector<std::string>& installed, std::string_view tag);

// Builds the answer from the engine's result; boxes are divided by the bitmap's size.
OcrResult ocr_result_from_engine(const platform::EngineResult& engine, int32_t bitmap_w, int32_t bitmap_h,
                                 const std::optional<std::string>& lang);

// Read by the recognizers of the screen unless `readers` says otherwise.
Result<OcrResult> recognize_bitmap(App& app, const platform::BitmapView& bitmap, const std::optional<std::string>& lang,
                                   platform::Readers readers = platform::Readers::Screen);
Result<OcrResult> bitmap_from_bgra(App& app, const CapturedImage& image, const std::optional<std::string>& lang);

// Trims white space, drops double quotes at both ends and collapses runs of "/" and "\"
// into one "/".
std::string normalize_image_path(std::string_view path);

// An image file decoded into BGRA pixels; errors start with "open path: ", "open stream: ",
// "decode: " or "bitmap: ".
struct DecodedImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bgra;
  platform::BitmapView view() const { return platform::BitmapView{bgra.data(), width, height}; }
};
Result<DecodedImage> decode_image_file(const std::string& path);

// The commands of on-device recognition; the screen is read from the window `target` remembers.
Result<Json> ocr_screen_region_frac(App& app, TargetState& target, const RegionFrac& region,
                                    const std::optional<std::string>& lang);
Result<Json> ocr_image_file(App& app, const std::string& path, const std::optional<std::string>& lang);
Result<Json> ocr_available_languages(App& app);

// What `ocr_image_file` reads: the path as a user gives it, normalised, then decoded; an
// empty path fails with "empty image path".
Result<DecodedImage> open_image_file(std::string_view path);

}  // namespace orlu
