#pragma once
// Text routines shared by the host: Unicode, and making outside text safe to log.
#include <cstddef>
#include <string>
#include <string_view>

namespace orlu::text {

// true when `s` is well-formed UTF-8.
bool is_valid_utf8(std::string_view s);

// `s` with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view s);

// Trims characters with the Unicode White_Space property from both ends.
std::string trim(std::string_view s);

// Unicode lower-casing (full case mapping, root locale).
std::string to_lower(std::string_view s);

// ASCII lower-casing only; for tags, names and other protocol text.
std::string ascii_lower(std::string_view s);

// true when the text is empty or only Unicode white space.
bool is_blank(std::string_view text);

// Replaces every occurrence of `secret` (when not empty) and then every value written
// after "key=" (up to white space, a quote, an apostrophe, '&' or ')') with "***".
std::string redact_secrets(std::string_view text, std::string_view secret);

// Control characters shown as escapes, so that text from a server cannot start a new log line.
std::string escape_controls(std::string_view text);

}  // namespace orlu::text
