#pragma once
// What a translation call asks for, as the providers receive it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orlu {

// An earlier source line and its translation, sent along with realtime lines.
struct ContextLine {
  std::string source;
  std::string target;
};

struct TranslateRequest {
  std::string text;         // as received, untrimmed
  std::string source_lang;  // as received
  std::string target_lang;  // "th" when the page sent none
  std::vector<ContextLine> context;
  std::optional<std::string> jwt;           // as received, untrimmed
  std::optional<std::string> game_context;  // absent when blank
  std::optional<std::string> glossary;      // absent when blank
  bool honorific = false;
};

// The cache key: SipHash-1-3 under an all-zero key of the languages, the text, the game
// context, the glossary and the honorific flag. Context lines and the token are left out
// on purpose: they do not change what the provider is asked to translate.
uint64_t translation_cache_key(const TranslateRequest& request);

}  // namespace orlu
