#pragma once
// Base64, RFC 4648 standard alphabet, padded, no line breaks.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace orlu {

std::string base64_encode(const uint8_t* data, size_t size);
inline std::string base64_encode(std::string_view bytes) {
  return base64_encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
inline std::string base64_encode(const std::vector<uint8_t>& bytes) {
  return base64_encode(bytes.data(), bytes.size());
}

// Only the padded standard form, nothing around it; anything else is an error.
Result<std::string> base64_decode(std::string_view text);

}  // namespace orlu
