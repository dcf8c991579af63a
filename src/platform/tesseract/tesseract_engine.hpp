#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/ocr_engine.hpp"

namespace orlu::platform {

// Tesseract language name for a language tag, e.g. "ja" -> "jpn", "zh-Hant-TW" ->
// "chi_tra"; nothing for a language without a recognizer model.
std::optional<std::string> tesseract_language_for_tag(const std::string& tag);

// The on-device recogniser on Tesseract, one loaded model per language and lane kept for the
// life of the process. `data_dir` is the folder of the .traineddata models; empty: the one in
// TESSDATA_PREFIX, else the system's. Each recognition runs on its caller's thread alone,
// whatever the OpenMP environment of the process says.
std::unique_ptr<WordRecognizer> make_tesseract_recognizer(std::filesystem::path data_dir = {});

}  // namespace orlu::platform
