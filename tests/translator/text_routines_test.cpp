/*
 * Checks the translator's text helpers with tables of inputs and exact outputs, without opening a
 * connection. The cases cover masking, language names, reply cleaning, error kinds, hashing, cache
 * keys and the backend's request body. No test leaves state behind for another. The cache key and
 * one digest are pinned as literal numbers, while request bodies must match the JSON library's
 * output byte for byte.
 */
#include <gtest/gtest.h>

#include "translator/requests.hpp"
#include "translator/text_routines.hpp"
#include "translator/translate_request.hpp"
#include "util/json.hpp"
#include "util/siphash.hpp"
#include "util/text.hpp"

namespace orlu {
namespace {

using text::redact_secrets;
using translator::clean_model_output;
using translator::language_display_name;

TEST(RedactSecrets, MasksTheSecretAndEveryKeyValue) {
  struct Case {
    const char* text;
    const char* secret;
    const char* expected;
  };
  // An empty secret must match nothing, so those rows mask only what follows "key=". That search
  // is case-sensitive and needs no word boundary ("monkey=" counts), and a value runs up to "&", a
  // quote, a closing bracket or white space, so "key=key=x" holds a single value.
  const Case cases[] = {
      {"GET /v1?key=AIzaSECRET&alt=json failed", "", "GET /v1?key=***&alt=json failed"},
      {"token tok123 and again tok123", "tok123", "token *** and again ***"},
      {"aaaa", "aa", "******"},  // occurrences do not overlap
      {"(key=abc) 'key=def' \"key=ghi\"", "", "(key=***) 'key=***' \"key=***\""},
      {"key= next", "", "key=*** next"},  // an empty value is masked too
      {"key=", "", "key=***"},
      {"key=a\xe3\x80\x80tail", "", "key=***\xe3\x80\x80tail"},  // ideographic space ends the value
      {"key=key=x", "", "key=***"},
      {"monkey=banana&x=1", "", "monkey=***&x=1"},
      {"Key=upper stays", "", "Key=upper stays"},
      {"secret key=secret", "secret", "*** key=***"},
      {"nothing here", "", "nothing here"},
      {"", "s", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(redact_secrets(c.text, c.secret), c.expected) << c.text;
}

TEST(LanguageDisplayName, NamesKnownCodesAndFallsBackForTheRest) {
  // Only the part before a hyphen counts, in either case: "TH-th" is Thai. An underscore does not
  // split the code and a longer word is no match, so "zh_Hans" and "jap" get the fallback.
  const std::pair<const char*, const char*> cases[] = {
      {"ja", "Japanese"},
      {"zh-Hans", "Chinese"},
      {"ZH", "Chinese"},
      {"en-US", "English"},
      {"ko", "Korean"},
      {"th", "Thai"},
      {"TH-th", "Thai"},
      {"zh_Hans", "the source language"},
      {"", "the source language"},
      {"fr", "the source language"},
      {"jap", "the source language"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(language_display_name(code), name) << code;
}

TEST(CleanModelOutput, DropsMarkerLinesOnly) {
  // A line is dropped only when nothing but a marker is left after trimming it; a marker inside a
  // sentence stays. CRLF becomes a line feed, a lone carriage return survives, and blank lines are
  // kept between text but trimmed at the ends.
  const std::pair<const char*, const char*> cases[] = {
      {"<<<ORLU_GAME_TEXT>>>\nสวัสดี\n<<<ORLU_END>>>", "สวัสดี"},
      {"<<<ORLU_GAME_TEXT>>>\n<<<ORLU_END>>>\n", ""},
      {"  \n\t ", ""},
      {"one\r\ntwo\r\n", "one\ntwo"},
      {"  <<<ORLU_END>>>  \nkept", "kept"},
      {"say <<<ORLU_END>>> now", "say <<<ORLU_END>>> now"},
      {"a\n\nb", "a\n\nb"},
      {"  padded  \n", "padded"},
      {"a\rb", "a\rb"},
  };
  for (const auto& [reply, cleaned] : cases) EXPECT_EQ(clean_model_output(reply), cleaned) << reply;
}

TEST(ClassifyApiError, MapsStatusAndMessage) {
  struct Case {
    long status;
    const char* message;
    const char* kind;
  };
  // Only status 400 is decided by the message, which must contain "api key" in any case and with
  // the space. 401 and 403 are "auth" even with an empty message, and 429 stays "quota" although
  // its message names the key.
  const Case cases[] = {
      {400, "API key not valid. Please pass a valid API key.", "auth"},
      {400, "Invalid aPi KeY given", "auth"},
      {400, "Request payload size exceeds the limit", "other"},
      {400, "unknown error", "other"},
      {400, "apikey missing", "other"},
      {401, "whatever", "auth"},
      {403, "", "auth"},
      {429, "API key quota exhausted", "quota"},
      {500, "API key", "other"},
      {503, "overloaded", "other"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_text(classify_api_error(c.status, c.message)), c.kind) << c.status << " " << c.message;
}

TEST(SipHash13, MatchesReferenceDigests) {
  // Reference digests of SipHash-1-3 under the key 00 01 .. 0f for the inputs 00 01 .. (n-1).
  SipKey key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
  std::string input;
  for (int i = 0; i < 64; ++i) input += static_cast<char>(i);
  // Feeding in pieces must give the same digest as feeding everything at once.
  for (size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 63u}) {
    SipHasher13 h(key);
    std::string_view s(input.data(), n);
    // The sizes lie around the hash's 8-byte blocks. With n = 9 the pieces are 3 and 6 bytes, so
    // the second write must complete a block begun by the first; with n = 1 the first piece is
    // empty.
    h.write(s.substr(0, n / 3));
    h.write(s.substr(n / 3));
    EXPECT_EQ(h.finish(), siphash13(s, key)) << n;
  }
  // The loop only compares two ways of hashing with each other, so this fixed value is what
  // catches an error common to both.
  EXPECT_EQ(siphash13("", key), 0xabac0158050fc4dcULL);
}

TEST(TranslationCacheKey, MatchesTheWorkedExample) {
  TranslateRequest r;
  r.source_lang = "ja";
  r.target_lang = "th";
  r.text = "abc";
  EXPECT_EQ(translation_cache_key(r), 0xc8b8d48bb6134a25ULL);
}

TEST(TranslationCacheKey, SeparatesFieldsAndIgnoresContextAndToken) {
  TranslateRequest base;
  base.source_lang = "ja";
  base.target_lang = "th";
  base.text = "abc";
  uint64_t k = translation_cache_key(base);

  // Each change is applied to a fresh copy of the base, so the cases do not add up.
  auto with = [&](auto change) {
    TranslateRequest r = base;
    change(r);
    return translation_cache_key(r);
  };
  EXPECT_EQ(k, with([](auto& r) { r.jwt = "token"; }));
  EXPECT_EQ(k, with([](auto& r) { r.context = {{"a", "b"}}; }));
  EXPECT_NE(k, with([](auto& r) { r.text = "abc "; }));
  EXPECT_NE(k, with([](auto& r) { r.target_lang = ""; }));
  EXPECT_NE(k, with([](auto& r) { r.honorific = true; }));
  EXPECT_NE(k, with([](auto& r) { r.game_context = ""; }));  // present-but-empty is not absent
  EXPECT_NE(with([](auto& r) { r.game_context = "x"; }), with([](auto& r) { r.glossary = "x"; }));
  // The 0xFF separators keep the field boundaries apart.
  EXPECT_NE(with([](auto& r) {
              // Without a separator both requests would join to the same bytes: "ja" + "th" and
              // "jat" + "h" are both "jath".
              r.source_lang = "jat";
              r.target_lang = "h";
            }),
            k);
}

}  // namespace
}  // namespace orlu

namespace orlu {
namespace {

TEST(BackendRequestBody, EscapesLikeTheJsonWriterAndReplacesBytesThatAreNotUtf8) {
  // Bytes that are not UTF-8 (a page may send anything) become U+FFFD: the body stays JSON.
  struct Case {
    const char* text;
    const char* as_sent;
  };
  // The literals are split because a hex escape would take the following "b" as another digit. A
  // cut-off sequence (e0 b8) becomes one replacement character, but c0 can never start a sequence,
  // so c0 af becomes two.
  const Case bad[] = {{"a\xff"
                       "b",
                       "a\xef\xbf\xbd"
                       "b"},
                      {"\xe0\xb8", "\xef\xbf\xbd"},
                      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"}};
  for (const auto& c : bad) {
    TranslateRequest r;
    r.text = c.text;
    r.source_lang = "ja";
    r.target_lang = "th";
    // The library's objects keep their keys sorted, so byte equality also fixes the order in the
    // body, from "context" to "text". Absent optional fields are sent as null, not left out.
    nlohmann::json expected = {{"text", c.as_sent},       {"source", "ja"},      {"target", "th"},
                               {"game_context", nullptr}, {"glossary", nullptr}, {"context", nlohmann::json::array()},
                               {"honorific", false}};
    std::string body = backend_request_body(r);
    EXPECT_EQ(body, expected.dump());
    EXPECT_TRUE(nlohmann::json::accept(body));
  }
  const char* texts[] = {"plain",    "quote \" and backslash \\", "\b\f\n\r\t", "\x01\x1f\x7f", "ไทย 日本 😀", "",
                         "</script>"};
  for (const char* text : texts) {
    TranslateRequest r;
    r.text = text;
    r.source_lang = text;
    r.target_lang = "th";
    r.game_context = text;
    r.context = {{text, text}};
    nlohmann::json expected = {{"text", text},        {"source", text},
                               {"target", "th"},      {"game_context", text},
                               {"glossary", nullptr}, {"context", {{{"source", text}, {"target", text}}}},
                               {"honorific", false}};
    EXPECT_EQ(backend_request_body(r), expected.dump()) << text;
  }
}

}  // namespace
}  // namespace orlu
