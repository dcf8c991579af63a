#pragma once
// The translation subsystem's managed state: the provider, chosen once at creation, the
// translation cache and its hit and miss counters.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "config/settings.hpp"
#include "util/http.hpp"
#include "util/result.hpp"

namespace orlu {

enum class TranslateProvider { Backend, Direct };

// Whole exchange, from sending until the answer has been read.
inline constexpr std::chrono::milliseconds kTranslateRequestTimeout{20000};

// The hosted backend's translate function.
struct BackendProvider {
  config::BackendSettings settings;
  http::Client* client = &http::default_client();
  std::chrono::milliseconds timeout = kTranslateRequestTimeout;
};

// The model API called directly (developer mode); its key is read at every request.
struct DirectProvider {
  std::string api_base;  // scheme and host of the model API
  http::Client* client = &http::default_client();
  std::chrono::milliseconds timeout = kTranslateRequestTimeout;
};

using TranslationProvider = std::variant<BackendProvider, DirectProvider>;

// The provider with the built-in settings.
TranslationProvider builtin_provider(TranslateProvider kind);

class TranslatorService {
 public:
  // Direct when ORLU_TRANSLATE_DIRECT is set to any valid UTF-8 value (empty included),
  // the hosted backend otherwise.
  TranslatorService();
  explicit TranslatorService(TranslateProvider kind) : TranslatorService(builtin_provider(kind)) {}
  explicit TranslatorService(TranslationProvider provider) : provider_(std::move(provider)) {}
  TranslatorService(const TranslatorService&) = delete;
  TranslatorService& operator=(const TranslatorService&) = delete;

  TranslateProvider provider() const {
    return std::holds_alternative<DirectProvider>(provider_) ? TranslateProvider::Direct : TranslateProvider::Backend;
  }
  const TranslationProvider& provider_config() const { return provider_; }
  // "backend" or "gemini", as answered to the pages.
  const char* provider_name() const { return provider() == TranslateProvider::Direct ? "gemini" : "backend"; }

  // One lookup or one store under the cache lock, released at once. Both fail with
  // "cache lock poisoned" once the lock is broken.
  Result<std::optional<std::string>> cache_lookup(uint64_t key);
  Outcome cache_store(uint64_t key, std::string text);

  // Each answers the incremented value of its own increment.
  uint64_t count_hit() { return hits_.fetch_add(1) + 1; }
  uint64_t count_miss() { return misses_.fetch_add(1) + 1; }
  uint64_t hits() const { return hits_.load(); }
  uint64_t misses() const { return misses_.load(); }

  // A failure while the lock was held leaves the cache in an unknown state; from then on
  // every cache access is refused. Also lets tests put the service into that state.
  void break_cache_lock() { broken_.store(true); }

 private:
  TranslationProvider provider_;
  std::mutex cache_mu_;
  std::unordered_map<uint64_t, std::string> cache_;
  std::atomic<bool> broken_{false};
  std::atomic<uint64_t> hits_{0};
  std::atomic<uint64_t> misses_{0};
};

}  // namespace orlu
