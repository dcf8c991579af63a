/*
 * Two independent string functions without shared state: one maps a language code to an English
 * name by its leading part, the other filters a model's reply line by line.
 */
#include "translator/text_routines.hpp"

#include <vector>

#include "util/text.hpp"

namespace orlu::translator {

namespace {

constexpr std::string_view kBeginMarker = "<<<ORLU_GAME_TEXT>>>";
constexpr std::string_view kEndMarker = "<<<ORLU_END>>>";

}  // namespace

std::string language_display_name(std::string_view code) {
  std::string lower = text::to_lower(code);
  std::string_view base = lower;
  // Only a hyphen splits off the region, so zh-Hans becomes zh, while zh_TW matches nothing below
  // and gets the fallback.
  if (auto dash = base.find('-'); dash != std::string_view::npos) base = base.substr(0, dash);
  if (base == "ja") return "Japanese";
  if (base == "zh") return "Chinese";
  if (base == "ko") return "Korean";
  if (base == "en") return "English";
  if (base == "th") return "Thai";
  return "the source language";
}

std::string clean_model_output(std::string_view reply) {
  std::vector<std::string_view> kept;
  std::string_view rest = reply;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string trimmed = text::trim(line);
    // The trimmed copy serves only this comparison: a kept line retains its indentation, and a
    // marker inside a longer line stays.
    if (trimmed == kBeginMarker || trimmed == kEndMarker) continue;
    kept.push_back(line);
  }
  std::string joined;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) joined += '\n';
    joined.append(kept[i]);
  }
  return text::trim(joined);
}

}  // namespace orlu::translator
