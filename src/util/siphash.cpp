/*
 * Computes a keyed 64-bit digest over bytes that may arrive in pieces of any size. The write
 * methods gather bytes into 64-bit words, lowest byte first, and compress mixes each full word
 * into the four state words. finish adds the leftover bytes and the length, then folds the state
 * into the result.
 */
#include "util/siphash.hpp"

namespace orlu {

namespace {

inline uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

inline void round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
  v0 += v1;
  v1 = rotl(v1, 13);
  v1 ^= v0;
  v0 = rotl(v0, 32);
  v2 += v3;
  v3 = rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = rotl(v1, 17);
  v1 ^= v2;
  v2 = rotl(v2, 32);
}

}  // namespace

SipHasher13::SipHasher13(SipKey key)
    : v0_(key.k0 ^ 0x736f6d6570736575ULL),
      v1_(key.k1 ^ 0x646f72616e646f6dULL),
      v2_(key.k0 ^ 0x6c7967656e657261ULL),
      v3_(key.k1 ^ 0x7465646279746573ULL) {}

void SipHasher13::compress(uint64_t m) {
  v3_ ^= m;
  round(v0_, v1_, v2_, v3_);
  v0_ ^= m;
}

void SipHasher13::write_u8(uint8_t b) {
  // The third pending byte, with ntail_ at 2, lands in bits 16 to 23.
  tail_ |= uint64_t{b} << (8 * ntail_);
  ++length_;
  if (++ntail_ == 8) {
    compress(tail_);
    tail_ = 0;
    ntail_ = 0;
  }
}

void SipHasher13::write(std::string_view bytes) {
  size_t i = 0;
  // Fill a partial word first, then whole words straight from the input.
  while (i < bytes.size() && ntail_ != 0) write_u8(static_cast<uint8_t>(bytes[i++]));
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t m = 0;
    // Built by shifts, so the digest is the same on machines of either byte order.
    for (int b = 0; b < 8; ++b) m |= uint64_t{static_cast<uint8_t>(bytes[i + b])} << (8 * b);
    compress(m);
    length_ += 8;
  }
  while (i < bytes.size()) write_u8(static_cast<uint8_t>(bytes[i++]));
}

void SipHasher13::write_u64_le(uint64_t v) {
  for (int b = 0; b < 8; ++b) write_u8(static_cast<uint8_t>(v >> (8 * b)));
}

uint64_t SipHasher13::finish() const {
  // Works on copies, so the hasher can be fed further afterwards.
  uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  // At most seven bytes are pending, which leaves the top byte free for the length modulo 256:
  // after 10 bytes, two are pending and the top byte is 0x0a.
  uint64_t m = tail_ | ((length_ & 0xff) << 56);
  v3 ^= m;
  round(v0, v1, v2, v3);
  v0 ^= m;
  v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

uint64_t siphash13(std::string_view bytes, SipKey key) {
  SipHasher13 h(key);
  h.write(bytes);
  return h.finish();
}

}  // namespace orlu
