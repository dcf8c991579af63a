#pragma once
// SipHash-1-3 (one compression round, three finalization rounds), 64-bit output. The
// translation cache key is defined as this digest, so it is written out rather than taken
// from a hash table implementation that may change.
#include <cstdint>
#include <string_view>

namespace orlu {

struct SipKey {
  uint64_t k0 = 0, k1 = 0;
};

// Feeds bytes incrementally; the digest equals that of all fed bytes concatenated.
class SipHasher13 {
 public:
  explicit SipHasher13(SipKey key = {});
  void write(std::string_view bytes);
  void write_u8(uint8_t b);
  void write_u64_le(uint64_t v);
  uint64_t finish() const;

 private:
  void compress(uint64_t m);
  uint64_t v0_, v1_, v2_, v3_;
  uint64_t tail_ = 0;  // pending bytes, little-endian
  unsigned ntail_ = 0;
  uint64_t length_ = 0;
};

uint64_t siphash13(std::string_view bytes, SipKey key = {});

}  // namespace orlu
