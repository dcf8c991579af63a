/*
 * Picks the translation provider from the environment and guards the cache with a mutex and a
 * broken flag. An exception during a cache access sets the flag, and since nothing resets it,
 * later lookups and stores are refused for the life of the service.
 */
#include "translator/translator_service.hpp"

#include <cstdio>
#include <cstdlib>

#include "util/text.hpp"

namespace orlu {

namespace {
constexpr const char* kPoisoned = "cache lock poisoned";
}

TranslationProvider builtin_provider(TranslateProvider kind) {
  if (kind == TranslateProvider::Direct) return DirectProvider{config::gemini_api_base()};
  return BackendProvider{config::backend_settings()};
}

namespace {
TranslationProvider provider_from_environment() {
  const char* direct = std::getenv("ORLU_TRANSLATE_DIRECT");
  // A value that is not valid UTF-8 is treated like an unset one.
  if (direct && text::is_valid_utf8(direct)) {
    static const char kNotice[] =
        "[translator] ORLU_TRANSLATE_DIRECT set \xe2\x80\x94 using direct Gemini (dev only)\n";
    std::fwrite(kNotice, 1, sizeof kNotice - 1, stderr);
    std::fflush(stderr);
    return builtin_provider(TranslateProvider::Direct);
  }
  return builtin_provider(TranslateProvider::Backend);
}
}  // namespace

TranslatorService::TranslatorService() : provider_(provider_from_environment()) {}

Result<std::optional<std::string>> TranslatorService::cache_lookup(uint64_t key) {
  std::lock_guard lock(cache_mu_);
  if (broken_.load()) return err(kPoisoned);
  try {
    auto it = cache_.find(key);
    if (it == cache_.end()) return std::optional<std::string>{};
    // A copy, so the caller can use it after the lock is released.
    return std::optional<std::string>{it->second};
  } catch (...) {
    broken_.store(true);
    return err(kPoisoned);
  }
}

Outcome TranslatorService::cache_store(uint64_t key, std::string text) {
  std::lock_guard lock(cache_mu_);
  if (broken_.load()) return err(kPoisoned);
  try {
    // Two calls may miss on one key at once; the later store replaces the earlier.
    cache_.insert_or_assign(key, std::move(text));
    return {};
  } catch (...) {
    broken_.store(true);
    return err(kPoisoned);
  }
}

}  // namespace orlu
