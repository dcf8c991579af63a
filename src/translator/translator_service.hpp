#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace orlu {

enum class TranslateProvider { Backend, Direct };

// Chooses its provider once, at creation: the direct model when ORLU_TRANSLATE_DIRECT is
// set, the hosted backend otherwise.
class TranslatorService {
 public:
  TranslatorService();
  explicit TranslatorService(TranslateProvider provider) : provider_(provider) {}
  TranslatorService(const TranslatorService&) = delete;
  TranslatorService& operator=(const TranslatorService&) = delete;

  TranslateProvider provider() const { return provider_; }
  uint64_t hits() const { return hits_.load(); }
  uint64_t misses() const { return misses_.load(); }

 private:
  TranslateProvider provider_;
  std::mutex cache_mu_;
  std::unordered_map<uint64_t, std::string> cache_;
  std::atomic<uint64_t> hits_{0};
  std::atomic<uint64_t> misses_{0};
};

}  // namespace orlu
