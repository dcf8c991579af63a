#include "translator/backend_function.hpp"

#include <gtest/gtest.h>

namespace orlu::backend_function {
namespace {

// How each function's failed answer becomes a kind: the listed codes win whatever the status,
// an unlisted code or none falls to the status. The two functions list different codes, and a
// 429 without a code is a rate for neither but a busy model for the vision function.
TEST(BackendFunction, EachFunctionMapsCodesAndStatusesByItsOwnColumn) {
  struct Case {
    std::string_view code;
    long status;
    ErrorKind translate;
    ErrorKind vision;
  };
  const Case cases[] = {
      {"rate_limited", 429, ErrorKind::Rate, ErrorKind::Busy},
      {"rate_limited", 500, ErrorKind::Rate, ErrorKind::Other},
      {"upstream_busy", 503, ErrorKind::Busy, ErrorKind::Busy},
      {"upstream_busy", 200, ErrorKind::Busy, ErrorKind::Busy},
      {"unauthorized", 500, ErrorKind::Auth, ErrorKind::Auth},
      {"too_long", 413, ErrorKind::TooLong, ErrorKind::Other},
      {"too_large", 403, ErrorKind::Auth, ErrorKind::TooLong},
      {"too_large", 413, ErrorKind::Other, ErrorKind::TooLong},
      {"", 401, ErrorKind::Auth, ErrorKind::Auth},
      {"", 403, ErrorKind::Auth, ErrorKind::Auth},
      {"", 429, ErrorKind::Other, ErrorKind::Busy},
      {"", 500, ErrorKind::Other, ErrorKind::Other},
      {"", 200, ErrorKind::Other, ErrorKind::Other},
      {"nope", 401, ErrorKind::Auth, ErrorKind::Auth},
      {"nope", 502, ErrorKind::Other, ErrorKind::Other},
      // Codes are compared exactly, letter case included.
      {"RATE_LIMITED", 500, ErrorKind::Other, ErrorKind::Other},
      {"Upstream_Busy", 429, ErrorKind::Other, ErrorKind::Busy},
      {"unauthorized ", 500, ErrorKind::Other, ErrorKind::Other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_text(failure_kind(Function::Translate, c.code, c.status)), error_text(c.translate))
        << "translate: \"" << c.code << "\" " << c.status;
    EXPECT_EQ(error_text(failure_kind(Function::Vision, c.code, c.status)), error_text(c.vision))
        << "vision: \"" << c.code << "\" " << c.status;
  }
  EXPECT_FALSE(kind_of_code(Function::Vision, "rate_limited"));
  EXPECT_FALSE(kind_of_code(Function::Translate, "too_large"));
}

// Both functions are reached the same way: the token travels as received, with the key, and
// never to a host a redirect names; the answer is capped.
TEST(BackendFunction, RequestCarriesTokenAndKeyToTheFunctionOnly) {
  config::BackendSettings settings{"http://127.0.0.1:5//", "pub-key"};
  auto req = request(settings, "/functions/v1/ocr-vision", " tok ", R"({"a":1})", std::chrono::seconds(30));
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.url, "http://127.0.0.1:5/functions/v1/ocr-vision");
  const http::Headers expected = {
      {"Authorization", "Bearer  tok "}, {"apikey", "pub-key"}, {"Content-Type", "application/json"}};
  EXPECT_EQ(req.headers, expected);
  EXPECT_EQ(req.body, R"({"a":1})");
  EXPECT_EQ(req.timeout, std::chrono::milliseconds(30000));
  EXPECT_FALSE(req.follow_redirects);
  ASSERT_TRUE(req.max_body_bytes);
  EXPECT_EQ(*req.max_body_bytes, kMaxAnswerBytes);
}

}  // namespace
}  // namespace orlu::backend_function
