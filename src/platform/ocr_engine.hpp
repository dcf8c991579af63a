#pragma once
// The on-device text recogniser: which languages it has, and the lines and words it reads
// in a bitmap, with boxes in the bitmap's pixels.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace orlu::platform {

// Borrowed BGRA pixels, rows top-down without gaps: width x height x 4 bytes.
struct BitmapView {
  const uint8_t* bgra = nullptr;
  int32_t width = 0, height = 0;
};

// Pixels of the recognised bitmap, single precision as the engine gives them.
struct EngineBox {
  float x = 0, y = 0, width = 0, height = 0;
};

struct EngineWord {
  std::string text;  // UTF-8
  EngineBox box;
};

struct EngineLine {
  std::string text;
  std::vector<EngineWord> words;
};

struct EngineResult {
  std::string text;  // the whole text as the engine puts it together
  std::vector<EngineLine> lines;
};

class OcrEngine {
 public:
  virtual ~OcrEngine() = default;

  // Tags of the installed recognizers ("en-US", "ja", ...), in a stable order.
  virtual Result<std::vector<std::string>> recognizer_languages() = 0;

  // Reads the bitmap with the recognizer for `tag`, or for the user's own languages when
  // there is none. Safe to call from several threads at once. Errors start with the step
  // that failed: "lang: " (not a language tag), "engine: " (no recognizer can be made for
  // it), "recognize: ".
  virtual Result<EngineResult> recognize(const BitmapView& bitmap, const std::optional<std::string>& tag) = 0;
};

}  // namespace orlu::platform
