#pragma once
// Small text routines of the translation requests: masking secrets in error texts, naming
// languages in the model prompt, and cleaning the model's reply.
#include <string>
#include <string_view>

namespace orlu::translator {

// Replaces every occurrence of `secret` (when not empty) and then every value written
// after "key=" (up to white space, a quote, an apostrophe, '&' or ')') with "***".
std::string redact_secrets(std::string_view text, std::string_view secret);

// "Japanese", "Chinese", "Korean", "English" or "Thai" for the codes ja, zh, ko, en, th
// in any letter case and with any region ("zh-Hans"); "the source language" otherwise.
std::string language_display_name(std::string_view code);

// Drops the lines that are exactly one of the game-text markers (white space aside), joins
// the rest with line feeds and trims the result.
std::string clean_model_output(std::string_view reply);

// Control characters shown as escapes, so that text from a server cannot start a new log line.
std::string escape_controls(std::string_view text);

// true when the text is empty or only Unicode white space.
bool is_blank(std::string_view text);

}  // namespace orlu::translator
