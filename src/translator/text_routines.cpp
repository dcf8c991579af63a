#include "translator/text_routines.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <vector>

#include "util/text.hpp"

namespace orlu::translator {

namespace {

constexpr std::string_view kMask = "***";
constexpr std::string_view kBeginMarker = "<<<ORLU_GAME_TEXT>>>";
constexpr std::string_view kEndMarker = "<<<ORLU_END>>>";

// The code point at `i` and its length in bytes; an ill-formed byte counts as one
// non-space character.
UChar32 code_point_at(std::string_view s, size_t i, size_t& len) {
  int32_t pos = static_cast<int32_t>(i);
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
  len = static_cast<size_t>(pos) - i;
  return c;
}

bool ends_key_value(UChar32 c) {
  if (c == '"' || c == '\'' || c == '&' || c == ')') return true;
  return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

}  // namespace

std::string redact_secrets(std::string_view text, std::string_view secret) {
  std::string masked;
  if (secret.empty()) {
    masked = text;
  } else {
    masked.reserve(text.size());
    size_t from = 0;
    for (size_t at; (at = text.find(secret, from)) != std::string_view::npos; from = at + secret.size()) {
      masked.append(text.substr(from, at - from));
      masked.append(kMask);
    }
    masked.append(text.substr(from));
  }

  std::string out;
  out.reserve(masked.size());
  std::string_view rest = masked;
  constexpr std::string_view kKey = "key=";
  for (size_t at; (at = rest.find(kKey)) != std::string_view::npos;) {
    out.append(rest.substr(0, at + kKey.size()));
    size_t end = at + kKey.size();
    while (end < rest.size()) {
      size_t len = 1;
      UChar32 c = code_point_at(rest, end, len);
      if (ends_key_value(c)) break;
      end += len;
    }
    out.append(kMask);
    rest.remove_prefix(end);
  }
  out.append(rest);
  return out;
}

std::string language_display_name(std::string_view code) {
  std::string lower = text::to_lower(code);
  std::string_view base = lower;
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

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool is_blank(std::string_view text) { return text::trim(text).empty(); }

}  // namespace orlu::translator
