/*
 * Runs backend_translate against servers on the local host and checks both ends of the exchange:
 * the method, path, headers and body that go out, and how an answer, a stall or a refusal comes
 * back as a translation or an error kind. Cases go through run, which captures standard error and
 * the new log lines around one awaited call, so the result and both kinds of message are checked
 * together. A test keeps one app for its whole length while requests and answers change per case.
 * An answer has to be scripted before the call, because the server replies with whatever script is
 * current when the request arrives.
 */
#include <gtest/gtest.h>

#include "translator/fixture.hpp"
#include "support/await.hpp"
#include "translator/requests.hpp"

namespace orlu {
namespace {

using namespace std::chrono_literals;

// Serves both as the path the test servers listen on and as the expected request path, so a
// request built for another path reaches no handler.
constexpr const char* kPath = "/functions/v1/translate";
// Looked for in two places: after "Bearer " in the Authorization header, where it must be, and in
// standard error after a transport failure, where it must not.
constexpr const char* kToken = "eyJ.test-access-token.sig";
constexpr const char* kKey = "sb_publishable_TestKey_0123456789abcdefghijklm";

// The text ends in a blank that the expected bodies keep, so trimming it would fail a test. The
// optional members stay unset here and are expected on the wire as null, false or an empty array.
TranslateRequest sample_request() {
  TranslateRequest r;
  r.text = "こんにちは ";
  r.source_lang = "ja";
  r.target_lang = "th";
  r.jwt = kToken;
  return r;
}

// The url goes in unchecked, so cases can pass trailing slashes or text that is no URL at all. The
// 5 s default gives a local answer ample time; the transport tests shorten it so that silence ends
// soon.
BackendProvider provider_for(const std::string& url, std::chrono::milliseconds timeout = 5000ms) {
  return BackendProvider{config::BackendSettings{url, kKey}, &http::default_client(), timeout};
}

// What one call left behind: err is the standard error written during it, and log holds the
// messages it added to the log file, in order and without their time stamps.
struct Outcome {
  TranslateOutcome result;
  std::string err;
  std::vector<std::string> log;
};

Outcome run(const test::TestApp& t, const BackendProvider& p, const TranslateRequest& r) {
  // The mark is taken before the call. The app is shared between cases, so without it the lines
  // logged by earlier cases would be counted as this one's.
  test::LogTail tail(t);
  test::Console console;
  auto result = test::await<TranslateOutcome>([&](auto done) { backend_translate(p, t.app, r, done); });
  // The first read ends the capture, so it has to wait until the answer is in.
  std::string err = console.err();
  auto log = test::log_messages(tail.next());
  return Outcome{std::move(result), err, log};
}

// ",0" repeated.
std::string many_zeros(size_t n) {
  // Each round adds two characters, hence the reserve of 2 * n: n = 3 gives ",0,0,0". The caller
  // writes "[0" in front, so 200'000 rounds make an array of 200,001 values.
  std::string s;
  s.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) s += ",0";
  return s;
}

// A known code decides the kind before the status does: 500 with "unauthorized" is auth, 500 with
// "boom" is other. Parsing comes before both, so a 403 whose body is not JSON is other, while a
// 403 with an empty object is auth.
TEST(BackendTranslate, MapsEveryAnswerToItsKind) {
  test::TestApp t;
  test::ScriptedServer server(kPath);
  struct Case {
    const char* name;
    test::Answer answer;
    const char* expected;  // the translation, or the kind after "!"
    // Compared as a prefix: several parse-failure rows stop after "json: " and leave the parser's
    // own wording open.
    const char* err_line;  // expected standard error, "" for none
    // Compared whole. A success status without a usable translation writes to standard error but
    // adds nothing to the log, so those rows have err_line filled and this one empty.
    const char* log_line;  // expected log message, "" for none
  };
  // Some rows only tell something side by side. 429 with "rate_limited" is rate, but 429 without a
  // string code is other, and an error that is an object counts as no code and is reported as
  // empty. The line break inside "x\nforged line" is a real one once the JSON is decoded, and must
  // come out as a backslash and an n so that one answer stays one log line. The nesting rows
  // exceed the limit of 64 levels, the zeros the limit of 100000 values.
  const Case cases[] = {
      {"translation", {200, R"({"translation":"สวัสดี","extra":1})"}, "สวัสดี", "", ""},
      {"translation kept untrimmed", {200, R"({"translation":"  a b \n"})"}, "  a b \n", "", ""},
      {"empty translation", {200, R"({"translation":""})"}, "", "", ""},
      {"201 is success too", {201, R"({"translation":"x"})"}, "x", "", ""},
      {"number as translation",
       {200, R"({"translation":5})"},
       "!other",
       "[translator] no translation in backend response\n",
       ""},
      {"no translation member",
       {200, R"({"error":"rate_limited"})"},
       "!other",
       "[translator] no translation in backend response\n",
       ""},
      {"JSON that is not an object",
       {200, R"(["translation"])"},
       "!other",
       "[translator] no translation in backend response\n",
       ""},
      {"401 unauthorized",
       {401, R"({"error":"unauthorized"})"},
       "!auth",
       "[translator] backend 401 body=\"unauthorized\" -> auth\n",
       "[translate] error=auth http=401 edge=unauthorized"},
      {"401 unknown code",
       {401, R"({"error":"jwt_expired"})"},
       "!auth",
       "[translator] backend 401 body=\"jwt_expired\" -> auth\n",
       "[translate] error=auth http=401 edge=jwt_expired"},
      {"403 without code",
       {403, R"({})"},
       "!auth",
       "[translator] backend 403 body=\"\" -> auth\n",
       "[translate] error=auth http=403 edge="},
      {"500 unknown code",
       {500, R"({"error":"boom"})"},
       "!other",
       "[translator] backend 500 body=\"boom\" -> other\n",
       "[translate] error=other http=500 edge=boom"},
      {"429 rate_limited",
       {429, R"({"error":"rate_limited"})"},
       "!rate",
       "[translator] backend 429 body=\"rate_limited\" -> rate\n",
       "[translate] error=rate http=429 edge=rate_limited"},
      {"429 without error",
       {429, R"({"message":"slow down"})"},
       "!other",
       "[translator] backend 429 body=\"\" -> other\n",
       "[translate] error=other http=429 edge="},
      {"error that is not a string",
       {429, R"({"error":{"code":"rate_limited"}})"},
       "!other",
       "[translator] backend 429 body=\"\" -> other\n",
       "[translate] error=other http=429 edge="},
      {"503 upstream_busy",
       {503, R"({"error":"upstream_busy"})"},
       "!busy",
       "[translator] backend 503 body=\"upstream_busy\" -> busy\n",
       "[translate] error=busy http=503 edge=upstream_busy"},
      {"413 too_long",
       {413, R"({"error":"too_long"})"},
       "!too_long",
       "[translator] backend 413 body=\"too_long\" -> too_long\n",
       "[translate] error=too_long http=413 edge=too_long"},
      {"codes compare case-sensitively",
       {503, R"({"error":"UPSTREAM_BUSY"})"},
       "!other",
       "[translator] backend 503 body=\"UPSTREAM_BUSY\" -> other\n",
       "[translate] error=other http=503 edge=UPSTREAM_BUSY"},
      {"unauthorized wins over 500",
       {500, R"({"error":"unauthorized"})"},
       "!auth",
       "[translator] backend 500 body=\"unauthorized\" -> auth\n",
       "[translate] error=auth http=500 edge=unauthorized"},
      {"a code cannot start a log line",
       {500, R"({"error":"x\nforged line"})"},
       "!other",
       "[translator] backend 500 body=\"x\\nforged line\" -> other\n",
       "[translate] error=other http=500 edge=x\\nforged line"},
      {"403 with a body that is not JSON",
       {403, "Forbidden", "text/plain"},
       "!other",
       "[translator] backend bad response json: ",
       "[translate] error=other reason=bad_json"},
      {"200 with an empty body",
       {200, "", "application/json"},
       "!other",
       "[translator] backend bad response json: ",
       "[translate] error=other reason=bad_json"},
      // Hostile answers under the size cap are refused before they become a tree.
      {"3 MB of open brackets",
       {200, std::string(3 << 20, '[')},
       "!other",
       "[translator] backend bad response json: JSON nested deeper than 64 levels\n",
       "[translate] error=other reason=bad_json"},
      {"a translation beside deep nesting",
       {200, R"({"translation":"x","pad":)" + std::string(100, '[') + std::string(100, ']') + "}"},
       "!other",
       "[translator] backend bad response json: JSON nested deeper than 64 levels\n",
       "[translate] error=other reason=bad_json"},
      {"a translation beside 200,000 values",
       {200, R"({"translation":"x","pad":[0)" + many_zeros(200'000) + "]}"},
       "!other",
       "[translator] backend bad response json: JSON with more than 100000 values\n",
       "[translate] error=other reason=bad_json"},
      {"invalid UTF-8",
       {200, "{\"translation\":\"\xff\"}"},
       "!other",
       "[translator] backend bad response json: ",
       "[translate] error=other reason=bad_json"},
  };
  auto provider = provider_for(server.url());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.set(c.answer);
    auto o = run(t, provider, sample_request());
    std::string expected = c.expected;
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test. "!auth" then leaves "auth" to compare with the error's text.
    if (expected.rfind("!", 0) == 0) {
      // A failed ASSERT leaves the whole test, remaining rows included, so the error is not asked
      // of a result that succeeded.
      ASSERT_FALSE(o.result.ok());
      EXPECT_EQ(o.result.error().text(), expected.substr(1));
    } else {
      ASSERT_TRUE(o.result.ok()) << o.result.error().text();
      EXPECT_EQ(*o.result, expected);
    }
    // The empty case needs its own branch: every string starts with "", so the prefix check would
    // accept any output.
    if (std::string(c.err_line).empty())
      EXPECT_EQ(o.err, "");
    else
      EXPECT_EQ(o.err.rfind(c.err_line, 0), 0u) << o.err;
    // The message with front() is only built when the check fails, which means the log has at
    // least one entry. In the other branch the vector comparison also fails on a second log line.
    if (std::string(c.log_line).empty())
      EXPECT_TRUE(o.log.empty()) << o.log.front();
    else
      EXPECT_EQ(o.log, std::vector<std::string>{c.log_line});
  }
}

// A request that cannot be formed, from a bad base URL or token, is other; one that fails on the
// way or runs out of time is network. Both log the reason send_failed, so the kind is what tells
// them apart.
TEST(BackendTranslate, MapsTransportFailures) {
  test::TestApp t;
  test::WaitingServers waiting(kPath);
  auto& silent = waiting.silent;
  auto& stalling = waiting.stalling;
  struct Case {
    const char* name;
    std::string url;
    std::optional<std::string> token;
    const char* kind;
    bool retry;  // worth another try: only what failed before it waited at all
    // The text after the colon describes the particular failure and is left open.
    const char* err_prefix;
    const char* log_line;
  };
  // In the last row the token contains a CR LF, which would end the Authorization line and start a
  // second header, so the request has to be refused before it is sent.
  const Case cases[] = {
      {"server never answers", silent.url(), kToken, "network", false,
       "[translator] backend send error (network): ", "[translate] error=network reason=send_failed"},
      // A body that stops coming keeps the player waiting as long as silence does.
      {"server stalls in the body", stalling.url(), kToken, "network", false,
       "[translator] backend send error (network): ", "[translate] error=network reason=send_failed"},
      {"connection refused", "http://127.0.0.1:" + std::to_string(test::refused_port()), kToken, "network", true,
       "[translator] backend send error (network): ", "[translate] error=network reason=send_failed"},
      {"base URL that cannot be used", "not a url", kToken, "other", false,
       "[translator] backend send error (other): ", "[translate] error=other reason=send_failed"},
      {"token that cannot be a header value", silent.url(), std::string(kToken) + "\r\nX-Evil: 1", "other", false,
       "[translator] backend send error (other): ", "[translate] error=other reason=send_failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = sample_request();
    r.jwt = c.token;
    auto start = std::chrono::steady_clock::now();
    auto o = run(t, provider_for(c.url, 300ms), r);
    // Ten times the 300 ms timeout, which allows for a slow machine, yet below the 5 s default of
    // provider_for, so a wait of that length would be noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    ASSERT_FALSE(o.result.ok());
    EXPECT_EQ(o.result.error().text(), c.kind);
    EXPECT_EQ(o.result.error().retry, c.retry);
    EXPECT_EQ(o.err.rfind(c.err_prefix, 0), 0u) << o.err;
    // The token of each row begins with kToken, so an error message that quoted the header value
    // would be caught here.
    EXPECT_EQ(o.err.find(kToken), std::string::npos);
    EXPECT_EQ(o.log, std::vector<std::string>{c.log_line});
  }
  // The first and the last row share this server; the one request counted is the first row's.
  EXPECT_EQ(silent.received_count(), 1u);  // the token with a line break never left the host
}

// Either setting missing is enough to stop the call, and the answer is auth rather than a
// transport error.
TEST(BackendTranslate, EmptySettingsAnswerAuthWithoutARequest) {
  test::TestApp t;
  test::ScriptedServer server(kPath);
  const config::BackendSettings settings[] = {{"", kKey}, {server.url(), ""}};
  for (const auto& s : settings) {
    auto o = run(t, BackendProvider{s, &http::default_client(), 1000ms}, sample_request());
    ASSERT_FALSE(o.result.ok());
    EXPECT_EQ(o.result.error().text(), "auth");
    EXPECT_EQ(o.err, "[translator] Supabase URL/key not configured (.env)\n");
    EXPECT_EQ(o.log, std::vector<std::string>{"[translate] error=auth reason=env_empty"});
  }
  // The second row is the one that matters here: its URL leads to a working server, so a count of
  // zero shows that the call stopped before sending.
  EXPECT_EQ(server.received_count(), 0u);
}

// Bodies are compared as whole strings, so the order of the members counts, and so does sending an
// unset option as null instead of leaving it out.
TEST(BackendTranslate, SendsTheFixedBodyAndHeaders) {
  test::TestApp t;
  test::ScriptedServer server(kPath);
  server.set({200, R"({"translation":"ok"})"});

  struct Case {
    const char* name;
    std::string base;
    TranslateRequest request;
    const char* body;
  };
  TranslateRequest plain = sample_request();
  TranslateRequest full = sample_request();
  // The quotes and the line break must arrive escaped, the blanks around RPG must survive, and the
  // two context pairs must keep their order.
  full.text = "\"quoted\"\n";
  full.game_context = "  RPG  ";
  full.glossary = "Hero = ฮีโร่";
  full.honorific = true;
  full.context = {{"前の行", "บรรทัดก่อน"}, {"b", "c"}};
  const Case cases[] = {
      {"no context, no game context", server.url(), plain,
       R"({"context":[],"game_context":null,"glossary":null,"honorific":false,"source":"ja","target":"th","text":"こんにちは "})"},
      {"trailing slashes of the base URL", server.url() + "//", plain,
       R"({"context":[],"game_context":null,"glossary":null,"honorific":false,"source":"ja","target":"th","text":"こんにちは "})"},
      {"everything set", server.url() + "/", full,
       R"({"context":[{"source":"前の行","target":"บรรทัดก่อน"},{"source":"b","target":"c"}],"game_context":"  RPG  ","glossary":"Hero = ฮีโร่","honorific":true,"source":"ja","target":"th","text":"\"quoted\"\n"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server remembers the requests of all rows. With the count from before the call, exactly
    // one new request can be demanded, and the last one received is then this row's.
    size_t before = server.received_count();
    auto o = run(t, provider_for(c.base), c.request);
    ASSERT_TRUE(o.result.ok()) << o.result.error().text();
    auto got = server.received();
    ASSERT_EQ(got.size(), before + 1);
    const auto& req = got.back();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, kPath);
    EXPECT_EQ(req.body, c.body);
    EXPECT_EQ(req.header("Authorization"), std::string("Bearer ") + kToken);
    EXPECT_EQ(req.header("apikey"), kKey);
    EXPECT_EQ(req.header("Content-Type"), "application/json");
  }
}

// White space around a header value is not part of the value in HTTP, so a server that parses
// headers may drop it. The trailing blank can therefore only be checked in the raw bytes.
TEST(BackendTranslate, SendsTheTokenExactlyAsReceived) {
  test::TestApp t;
  test::RawHttpPeer peer("HTTP/1.1 200 OK", R"({"translation":"ok"})");
  auto r = sample_request();
  r.jwt = std::string(kToken) + " ";
  auto o = run(t, provider_for(peer.url()), r);
  ASSERT_TRUE(o.result.ok()) << o.result.error().text();
  auto raw = peer.requests();
  ASSERT_EQ(raw.size(), 1u);
  // The line breaks on both sides belong to the search: they pin the blank between the token and
  // the end of the line, and leave no room for anything more.
  EXPECT_NE(raw[0].find("\r\nAuthorization: Bearer " + std::string(kToken) + " \r\n"), std::string::npos) << raw[0];
  EXPECT_EQ(raw[0].rfind("POST /functions/v1/translate HTTP/1.1\r\n", 0), 0u);
}

}  // namespace
}  // namespace orlu
