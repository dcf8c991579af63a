/*
 * Encodes and strictly decodes Base64 with libsodium, in the standard alphabet with padding.
 */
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

Result<std::string> base64_decode(std::string_view text) {
  // Three bytes for each four characters and three for a remainder: 10 characters get 9 bytes, cut
  // to the real length below.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t len = 0;
  const char* end = nullptr;
  // No characters are ignored, so decoding stops at a line break or other stray character; the
  // comparison of `end` then refuses the text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return err("not valid Base64");
  out.resize(len);
  return out;
}

}  // namespace orlu
