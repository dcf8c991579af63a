/*
 * Text helpers for UTF-8 that may be ill-formed: checking, repairing, trimming, lower-casing,
 * masking secrets and escaping control characters. Those that need whole characters, apart from
 * to_lower, step through the text with next, whose negative answer marks a bad sequence; each
 * caller decides what that means. The inputs are only viewed, and results come back as new
 * strings.
 */
#include "util/text.hpp"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace orlu::text {

namespace {

// Decodes one code point at `i`; answers a negative value for an ill-formed sequence
// and always advances `i` by at least one byte.
UChar32 next(std::string_view s, size_t& i) {
  UChar32 c;
  int32_t pos = static_cast<int32_t>(i);
  // Needs `i` below the size, which the callers' loop conditions ensure.
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), pos, static_cast<int32_t>(s.size()), c);
  i = static_cast<size_t>(pos);
  return c;
}

constexpr std::string_view kMask = "***";

// An ill-formed byte counts as a character of the value.
bool ends_key_value(UChar32 c) {
  if (c == '"' || c == '\'' || c == '&' || c == ')') return true;
  return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();)
    if (next(s, i) < 0) return false;
  return true;
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t start = i;
    // A bad sequence becomes one U+FFFD, which takes three bytes, so the result can be longer than
    // the input.
    if (next(s, i) < 0)
      out += "\xEF\xBF\xBD";
    else
      out.append(s.substr(start, i - start));
  }
  return out;
}

std::string trim(std::string_view s) {
  size_t begin = 0, end = s.size();
  for (size_t i = 0; i < s.size();) {
    size_t start = i;
    UChar32 c = next(s, i);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) {
      begin = start;
      break;
    }
    // Moves past each white-space character, so text made only of white space ends with `begin` at
    // the size and gives an empty string.
    begin = i;
  }
  if (begin == s.size()) return {};
  // Scan forward remembering where the last non-white-space code point ended.
  end = begin;
  for (size_t i = begin; i < s.size();) {
    UChar32 c = next(s, i);
    // White space leaves `end` where it was, so inner gaps survive: " a b " gets `begin` 1 and
    // `end` 4, giving "a b".
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) end = i;
  }
  return std::string(s.substr(begin, end - begin));
}

std::string to_lower(std::string_view s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  // Not std::tolower: it follows the process locale, which the toolkit sets from the user's.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string redact_secrets(std::string_view text, std::string_view secret) {
  std::string masked;
  // An empty secret would be found at every position without moving `from`, so the loop below
  // would never end.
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
  // Second pass, over text already masked: whatever follows `key=` is hidden even if it is not the
  // given secret. "?key=abc&x=1" becomes "?key=***&x=1". The match is case-sensitive and also hits
  // longer names that end in `key`.
  for (size_t at; (at = rest.find(kKey)) != std::string_view::npos;) {
    out.append(rest.substr(0, at + kKey.size()));
    size_t end = at + kKey.size();
    while (end < rest.size()) {
      size_t after = end;
      // Decodes on a copy of the position, so the character that ends the value stays in `rest`
      // and is kept.
      if (ends_key_value(next(rest, after))) break;
      end = after;
    }
    out.append(kMask);
    rest.remove_prefix(end);
  }
  out.append(rest);
  return out;
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Unsigned, so bytes from 0x80 up are not taken for negative values below 0x20; multi-byte
  // characters pass through unchanged.
  for (unsigned char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c < 0x20 || c == 0x7f) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      // High half first: byte 0x1b gives the digits 1 and b.
      out += hex[c >> 4];
      out += hex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool is_blank(std::string_view text) { return text::trim(text).empty(); }

}  // namespace orlu::text
