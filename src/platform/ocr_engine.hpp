#pragma once
// The on-device text recogniser: which languages it has, and the lines and words it reads
// in a bitmap, with boxes in the bitmap's pixels.
#include <atomic>
#include <cstdint>
#include <memory>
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

// Whose recognizers read a bitmap: those of the screen (the hotkey's reading, the realtime
// loop) or those of image files. Each has recognizers of its own, so that a file, however
// long it takes, never holds up a reading of the screen in the same language.
enum class Readers { Screen, Files };

class OcrEngine {
 public:
  virtual ~OcrEngine() = default;

  // Tags of the installed recognizers ("en-US", "ja", ...), in a stable order.
  virtual Result<std::vector<std::string>> recognizer_languages() = 0;

  // Reads the bitmap with one of `readers`' recognizers for `tag`, or for the user's own
  // languages when there is none. Safe to call from several threads at once. Errors start
  // with the step that failed: "lang: " (not a language tag), "engine: " (no recognizer can
  // be made for it), "recognize: ".
  virtual Result<EngineResult> recognize(const BitmapView& bitmap, const std::optional<std::string>& tag,
                                         Readers readers) = 0;
};

// Pixels handed to a recognizer to read as they are: grey (1 byte a pixel) or RGB (3), rows
// top-down without gaps, at `resolution` dots per inch.
struct PictureView {
  const uint8_t* px = nullptr;
  int32_t width = 0, height = 0;
  int bytes_per_pixel = 1;
  int resolution = 96;
  // One block of text (a marked rectangle), or laid out as a page of blocks (a window with
  // a portrait beside its text).
  bool one_block = true;
};

// A word as a recognizer saw it, with how sure it was of it and of its least sure character
// (0 to 100), and its box in pixels of the picture it read (right and bottom excluded).
struct SeenWord {
  std::string text;  // UTF-8
  float confidence = 0, least = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct SeenLine {
  std::string text;
  std::vector<SeenWord> words;
};

// One loaded recognizer of one language, reading one picture at a time.
class WordReader {
 public:
  virtual ~WordReader() = default;
  // The language tag of what it reads ("en-US", "ja", "ko", "zh-Hans-CN", ...).
  virtual const std::string& language() const = 0;
  // The lines and words of the picture; nothing when the recognizer itself failed. With
  // `stop` set while it reads, it ends at the next word and gives what it has.
  virtual std::optional<std::vector<SeenLine>> read(const PictureView& picture,
                                                    const std::atomic<bool>* stop = nullptr) = 0;
};

// A recognizer that gives words with their confidences, for a reading that weighs several
// looks at one picture (ocr/reading.hpp puts one together as an OcrEngine).
class WordRecognizer {
 public:
  virtual ~WordRecognizer() = default;
  virtual Result<std::vector<std::string>> recognizer_languages() = 0;
  // Whether a recognizer for `tag` (or for the user's own languages) is installed, without
  // loading it. Errors as OcrEngine::recognize's: "lang: ", "engine: ".
  virtual Result<void> serves(const std::optional<std::string>& tag) = 0;
  // The reader for `tag`, or for the user's own languages without one, loaded. Each `lane`
  // (0 and up) is a reader of its own, and readers of different lanes may read at the same
  // time. It lives as long as the recognizer. Errors as OcrEngine::recognize's: "lang: ",
  // "engine: ".
  virtual Result<WordReader*> reader(const std::optional<std::string>& tag, int lane) = 0;
};

}  // namespace orlu::platform
