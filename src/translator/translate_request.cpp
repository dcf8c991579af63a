/*
 * Feeds a request's fields to one hash in a fixed order to make its cache key.
 */
#include "translator/translate_request.hpp"

#include "util/siphash.hpp"

namespace orlu {

namespace {

void write_str(SipHasher13& h, const std::string& s) {
  h.write(s);
  // The byte 0xff cannot occur in UTF-8, so "ab", "c" and "a", "bc" hash different input.
  h.write_u8(0xff);
}

void write_opt(SipHasher13& h, const std::optional<std::string>& s) {
  if (!s) {
    h.write_u64_le(0);
    return;
  }
  h.write_u64_le(1);
  write_str(h, *s);
}

}  // namespace

uint64_t translation_cache_key(const TranslateRequest& r) {
  SipHasher13 h;
  write_str(h, r.source_lang);
  write_str(h, r.target_lang);
  write_str(h, r.text);
  write_opt(h, r.game_context);
  write_opt(h, r.glossary);
  h.write_u8(r.honorific ? 1 : 0);
  return h.finish();
}

}  // namespace orlu
