#pragma once
// The perfect hash of the embedded asset table. The table generator and the lookup both use
// this header, so a table built with one key always finds its own paths.
#include <cstdint>
#include <string_view>

namespace orlu::config {

struct AssetHashes {
  uint32_t g;   // selects the displacement pair
  uint32_t f1;  // multiplied by the pair's first displacement
  uint32_t f2;  // added to the pair's second displacement
};

inline uint64_t asset_mix(uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

inline AssetHashes asset_hash(uint64_t key, std::string_view path) {
  uint64_t h = 0xcbf29ce484222325ULL ^ key;
  for (unsigned char c : path) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  uint64_t a = asset_mix(h ^ key);
  uint64_t b = asset_mix(a ^ (key * 0x2545f4914f6cdd1dULL));
  return {static_cast<uint32_t>(a >> 32), static_cast<uint32_t>(a), static_cast<uint32_t>(b)};
}

// Slot of a path whose bucket has the displacement pair (d1, d2) in a table of n entries.
inline uint32_t asset_slot(const AssetHashes& h, uint32_t d1, uint32_t d2, uint32_t n) {
  return static_cast<uint32_t>((static_cast<uint64_t>(h.f1) * d1 + h.f2 + d2) % n);
}

}  // namespace orlu::config
