#include "util/base64.hpp"

#include <sodium.h>

namespace orlu {

std::string base64_encode(const uint8_t* data, size_t size) {
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  size_t cap = sodium_base64_ENCODED_LEN(size, variant);  // includes the terminating zero
  std::string out(cap, '\0');
  sodium_bin2base64(out.data(), cap, data, size, variant);
  out.resize(cap - 1);
  return out;
}

}  // namespace orlu
