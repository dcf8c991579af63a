#pragma once
// The OCR language packs the program offers, which of them the recognizer has, and the two
// process-wide slots behind the status answer: the install running now and the last result.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/elevation.hpp"
#include "util/json.hpp"

namespace orlu::ocrpack {

struct OcrPack {
  std::string_view key;             // the recognizer's tag once the pack is installed
  std::string_view capability;      // the Windows capability that carries it
  std::string_view debian_package;  // the Tesseract model package on Linux
};

inline constexpr std::array<OcrPack, 5> OCR_PACKS{{
    {"en-US", "Language.OCR~~~en-US~0.0.1.0", "tesseract-ocr-eng"},
    {"ja", "Language.OCR~~~ja-JP~0.0.1.0", "tesseract-ocr-jpn"},
    {"ko", "Language.OCR~~~ko-KR~0.0.1.0", "tesseract-ocr-kor"},
    {"zh-Hans-CN", "Language.OCR~~~zh-CN~0.0.1.0", "tesseract-ocr-chi-sim"},
    {"zh-Hant-TW", "Language.OCR~~~zh-TW~0.0.1.0", "tesseract-ocr-chi-tra"},
}};

inline constexpr uint64_t PACK_INSTALL_TIMEOUT_SECS = 900;

// The row whose key equals `key` byte for byte (letter case included).
const OcrPack* find_pack(std::string_view key);

// A pack key against an installed tag: same length, equal after ASCII A-Z are lowered;
// every other byte must be identical. No prefix matching.
bool key_matches_tag(std::string_view key, std::string_view tag);

struct PackStatus {
  std::string_view key;
  bool installed = false;
};

std::vector<PackStatus> pack_statuses(const std::vector<std::string>& installed_tags);

// The install slot. Only one install runs at a time; this is what enforces it.
bool begin_pack_install(std::string_view key);
void end_pack_install();
void set_last_pack_result(std::string_view key, std::string_view status);

struct InstallingPack {
  std::string_view key;
  std::chrono::steady_clock::time_point start;
};
struct LastPackResult {
  std::string_view key;
  std::string_view status;
};
std::optional<InstallingPack> installing_pack();
std::optional<LastPackResult> last_pack_result();

// The status answer from already-read parts.
Json packs_status_json(bool supported, const std::vector<std::string>& installed_tags);

// "exit_ok", "exit_nonzero code=<n>" or the failure word.
std::string pack_outcome_text(const platform::InstallerOutcome& outcome);
// The reason of a non-zero installer exit code in the error line.
std::string_view installer_exit_reason(int32_t code);

}  // namespace orlu::ocrpack
