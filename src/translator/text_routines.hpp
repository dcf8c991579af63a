#pragma once
// Small text routines of the translation requests: naming languages in the model prompt and
// cleaning the model's reply.
#include <string>
#include <string_view>

namespace orlu::translator {

// "Japanese", "Chinese", "Korean", "English" or "Thai" for the codes ja, zh, ko, en, th
// in any letter case and with any region ("zh-Hans"); "the source language" otherwise.
std::string language_display_name(std::string_view code);

// Drops the lines that are exactly one of the game-text markers (white space aside), joins
// the rest with line feeds and trims the result.
std::string clean_model_output(std::string_view reply);

}  // namespace orlu::translator
