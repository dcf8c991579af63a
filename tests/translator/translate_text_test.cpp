/*
 * Drives the translate_text command from its arguments to its answer, against local HTTP peers
 * that reply, hang up or stay silent. A call passes the argument checks, the blank-text test and
 * the token gate, then the cache, and only a miss reaches the provider, where failed connections
 * are retried. The tests follow this path through the answer, the log, standard output, the hit
 * and miss counters and the number of requests that arrived. Environment variables belong to the
 * whole process, so tests that set one put the old value back at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "translator/fixture.hpp"
#include "translator/translate_text.hpp"
#include "vision/vision.hpp"

namespace orlu {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPath = "/functions/v1/translate";
constexpr const char* kToken = "tok.translate-text.test";

BackendProvider backend_at(const std::string& url, std::chrono::milliseconds timeout = 5000ms) {
  return BackendProvider{config::BackendSettings{url, "sb_publishable_key"}, &http::default_client(), timeout};
}

// Answers every request with a translation that tells the requests apart.
void answer_with_counter(test::ScriptedServer& server, std::atomic<int>& n) {
  // The counter is raised before use, so the first answer to "abc" is "abc#1", and a number seen
  // before means the answer came from the cache. It is captured by reference and must outlive the
  // last request.
  server.set_handler([&n](const httplib::Request& req, httplib::Response& res) {
    auto body = nlohmann::json::parse(req.body);
    res.set_content(nlohmann::json{{"translation", body["text"].get<std::string>() + "#" + std::to_string(++n)}}.dump(),
                    "application/json");
  });
}

// Keys in extra replace the defaults or are added to them. A key can be set to null this way but
// not removed, so cases with a missing key spell out their whole object.
Json args(Json extra = Json::object()) {
  Json a = {{"text", "abc"}, {"sourceLang", "ja"}, {"jwt", kToken}};
  for (auto& [k, v] : extra.items()) a[k] = v;
  return a;
}

TEST(TranslateText, GatesComeBeforeAnyRequest) {
  test::ScriptedServer server(kPath);
  test::TranslatorRig rig(backend_at(server.url()));
  test::LogTail tail(rig.t);
  struct Case {
    const char* name;
    Json args;
    const char* error;
    const char* log;  // "" for none
  };
  // The rows also fix which error wins: a wrong or missing argument comes before blank text, and
  // blank text before a missing token. Thus blank text without a token gives the text error and no
  // log line. jwt_len counts the bytes of the token as received, before trimming: two blanks give
  // 2, one ideographic space gives 3.
  const Case cases[] = {
      {"blank text, no token", {{"text", " \t\n"}, {"sourceLang", "ja"}}, "empty text to translate", ""},
      {"ideographic space only",
       {{"text", "\xe3\x80\x80"}, {"sourceLang", "ja"}, {"jwt", kToken}},
       "empty text to translate",
       ""},
      {"token absent",
       {{"text", "abc"}, {"sourceLang", "ja"}},
       "auth",
       "[translate] error=auth reason=no_jwt_gate jwt_len=0"},
      {"token null",
       {{"text", "abc"}, {"sourceLang", "ja"}, {"jwt", nullptr}},
       "auth",
       "[translate] error=auth reason=no_jwt_gate jwt_len=0"},
      {"token of two blanks",
       {{"text", "abc"}, {"sourceLang", "ja"}, {"jwt", "  "}},
       "auth",
       "[translate] error=auth reason=no_jwt_gate jwt_len=2"},
      {"token of one ideographic space",
       {{"text", "abc"}, {"sourceLang", "ja"}, {"jwt", "\xe3\x80\x80"}},
       "auth",
       "[translate] error=auth reason=no_jwt_gate jwt_len=3"},
      {"text missing",
       {{"sourceLang", "ja"}, {"jwt", kToken}},
       "invalid args `text` for command `translate_text`: command translate_text missing required key text",
       ""},
      {"sourceLang missing",
       {{"text", "abc"}},
       "invalid args `sourceLang` for command `translate_text`: command translate_text missing required key sourceLang",
       ""},
      {"text of another type",
       {{"text", 5}, {"sourceLang", "ja"}},
       "invalid args `text` for command `translate_text`: invalid type: integer `5`, expected a string",
       ""},
      {"targetLang of another type", args({{"targetLang", false}}),
       "invalid args `targetLang` for command `translate_text`: invalid type: boolean `false`, expected a string", ""},
      {"honorific as text", args({{"honorific", "yes"}}),
       "invalid args `honorific` for command `translate_text`: invalid type: string \"yes\", expected a boolean", ""},
      {"context not a list", args({{"context", {{"source", "a"}}}}),
       "invalid args `context` for command `translate_text`: invalid type: map, expected a sequence", ""},
      {"context line without target", args({{"context", Json::array({{{"source", "a"}}})}}),
       "invalid args `context` for command `translate_text`: missing field `target`", ""},
      {"context pair of three", args({{"context", Json::array({Json::array({"a", "b", "c"})})}}),
       "invalid args `context` for command `translate_text`: invalid length 3, expected struct ContextLine with 2 "
       "elements",
       ""},
      {"context line of numbers", args({{"context", Json::array({{{"source", 1}, {"target", "b"}}})}}),
       "invalid args `context` for command `translate_text`: invalid type: integer `1`, expected a string", ""},
      // The argument error comes first, even before the blank-text test.
      {"blank text with a bad key",
       {{"text", " "}, {"sourceLang", "ja"}, {"glossary", 3}},
       "invalid args `glossary` for command `translate_text`: invalid type: integer `3`, expected a string",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = rig.call(c.args);
    ASSERT_FALSE(r->resolved());
    EXPECT_EQ(r->error(), c.error);
    // The tail is read once in every case, also when no line is expected, so that a stray line is
    // charged to the case that wrote it.
    auto log = test::log_messages(tail.next());
    // The field is a plain pointer, so it is turned into a string to compare its content and not
    // its address.
    if (std::string(c.log).empty())
      EXPECT_TRUE(log.empty());
    else
      EXPECT_EQ(log, std::vector<std::string>{c.log});
  }
  // A rejected call leaves no trace: nothing was sent, and it counts as neither hit nor miss.
  EXPECT_EQ(server.received_count(), 0u);
  EXPECT_EQ(rig.service.hits() + rig.service.misses(), 0u);
}

TEST(TranslateText, DirectProviderAlsoNeedsAToken) {
  test::ScriptedServer server("/v1beta/models/gemini-2.5-flash-lite:generateContent");
  test::TranslatorRig rig(DirectProvider{server.url(), &http::default_client(), 5000ms});
  // No token is given. The gate applies to the direct provider as well, so the model's address
  // must not see a request.
  auto r = rig.call({{"text", "abc"}, {"sourceLang", "ja"}});
  EXPECT_EQ(r->error(), "auth");
  EXPECT_EQ(server.received_count(), 0u);
}

TEST(TranslateText, CacheKeyEquivalences) {
  test::ScriptedServer server(kPath);
  std::atomic<int> n{0};
  answer_with_counter(server, n);
  test::TranslatorRig rig(backend_at(server.url()));

  struct Step {
    const char* name;
    Json args;
    bool cached;
    const char* text;
    const char* target_lang;
  };
  // The steps share one cache and depend on their order: each hit needs the entry stored by an
  // earlier miss. Blank or null game context and glossary count as absent, and a null honorific as
  // false, which is why the last step finds the entry numbered 4. An empty targetLang is not
  // replaced by "th" but kept as a language of its own.
  const Step steps[] = {
      {"first call", args(), false, "abc#1", "th"},
      {"targetLang th is the default", args({{"targetLang", "th"}}), true, "abc#1", "th"},
      {"game context null", args({{"gameContext", nullptr}}), true, "abc#1", "th"},
      {"game context empty", args({{"gameContext", ""}}), true, "abc#1", "th"},
      {"game context blank", args({{"gameContext", "  "}}), true, "abc#1", "th"},
      {"glossary of one line feed", args({{"glossary", "\n"}}), true, "abc#1", "th"},
      {"other context lines", args({{"context", Json::array({{{"source", "x"}, {"target", "y"}}, {"p", "q"}})}}), true,
       "abc#1", "th"},
      {"other token", args({{"jwt", "another-token"}}), true, "abc#1", "th"},
      {"honorific false is the default", args({{"honorific", false}}), true, "abc#1", "th"},
      {"empty targetLang is its own entry", args({{"targetLang", ""}}), false, "abc#2", ""},
      {"trailing blank in the text", args({{"text", "abc "}}), false, "abc #3", "th"},
      {"game context set", args({{"gameContext", "RPG"}}), false, "abc#4", "th"},
      {"honorific on", args({{"honorific", true}}), false, "abc#5", "th"},
      {"game context set again", args({{"gameContext", "RPG"}, {"honorific", nullptr}}), true, "abc#4", "th"},
  };
  uint64_t hits = 0, misses = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    auto r = rig.call(s.args);
    ASSERT_TRUE(r->resolved()) << r->error();
    Json expected = {{"text", s.text},
                     {"provider", "backend"},
                     {"cached", s.cached},
                     {"source_lang", "ja"},
                     {"target_lang", s.target_lang}};
    // Comparing the dumps also fails on a field too many, which checking single fields would miss.
    EXPECT_EQ(r->value().dump(), expected.dump());
    (s.cached ? hits : misses)++;
    // The counters are checked after every step, so a wrong hit or miss shows at the step that
    // caused it and cannot be evened out by a later one.
    EXPECT_EQ(rig.service.hits(), hits);
    EXPECT_EQ(rig.service.misses(), misses);
  }
  // The five steps marked as not cached are the only ones that reach the server. The text with the
  // trailing blank is the third of them, hence index 2 below.
  EXPECT_EQ(server.received_count(), 5u);
  // The provider got the text untrimmed.
  EXPECT_EQ(nlohmann::json::parse(server.received()[2].body)["text"], "abc ");
  EXPECT_EQ(translator_stats(rig.service)->dump(), (Json{{"hits", hits}, {"misses", misses}}).dump());
}

TEST(TranslateText, WritesHitAndMissLinesToStandardOutputOnly) {
  test::ScriptedServer server(kPath);
  server.set({200, R"({"translation":"x"})"});
  test::TranslatorRig rig(backend_at(server.url()));
  test::LogTail tail(rig.t);
  std::string out;
  {
    test::Console console;
    rig.call(args());
    rig.call(args());
    rig.call(args());
    // The captured text is copied out while the console object still exists, because the checks
    // run after its block.
    out = console.out();
  }
  // The number in each line is the counter after this call was added, so the first miss already
  // reads 1. The escaped bytes are a dash in UTF-8.
  EXPECT_EQ(out,
            "[translator] cache MISS (misses=1) \xe2\x80\x94 called backend\n"
            "[translator] cache HIT (hits=1) \xe2\x80\x94 no API call\n"
            "[translator] cache HIT (hits=2) \xe2\x80\x94 no API call\n");
  EXPECT_EQ(tail.next(), "");
}

TEST(TranslateText, RetriesFailedConnectionsTwiceWithGrowingWaits) {
  // A peer that takes each request and hangs up without a word: the send failed at once.
  test::RawHttpPeer peer("");
  test::TranslatorRig rig(backend_at(peer.url(), 5000ms));
  test::LogTail tail(rig.t);
  std::string out;
  std::shared_ptr<shell::RecordingResponder> r;
  {
    test::Console console;
    // The limit must cover three attempts and the 900 ms of pauses between them.
    r = rig.call(args(), 10000);
    out = console.out();
  }
  EXPECT_EQ(r->error(), "network");
  // Log lines are echoed to standard output as well; the retry lines go there alone.
  std::string retry_lines;
  // Keeps the lines that start with the 12 characters "[translator]". The echoed log lines start
  // with "[translate]", which differs at the eleventh character, so they fall out.
  for (size_t from = 0, nl; (nl = out.find('\n', from)) != std::string::npos; from = nl + 1)
    if (out.compare(from, 12, "[translator]") == 0) retry_lines += out.substr(from, nl + 1 - from);
  EXPECT_EQ(retry_lines,
            "[translator] network error \xe2\x80\x94 retry 1/2\n"
            "[translator] network error \xe2\x80\x94 retry 2/2\n");
  auto arrivals = peer.arrivals();
  // One first attempt and two retries. The gaps below are taken from these three times, so the
  // count has to be asserted before indexing.
  ASSERT_EQ(arrivals.size(), 3u);
  // Each gap is the wait before the next attempt; on a busy machine a request may be seen a
  // little late, which shortens the gap after it. The bounds still tell 300 and 600 ms apart.
  EXPECT_GE(arrivals[1] - arrivals[0], 300ms - 100ms);
  EXPECT_LT(arrivals[1] - arrivals[0], 300ms + 500ms);
  EXPECT_GE(arrivals[2] - arrivals[1], 600ms - 100ms);
  EXPECT_LT(arrivals[2] - arrivals[1], 600ms + 500ms);
  // Every attempt logs its own failure, the last one included, although the caller gets a single
  // error.
  EXPECT_EQ(test::log_messages(tail.next()),
            std::vector<std::string>(3, "[translate] error=network reason=send_failed"));
  EXPECT_EQ(rig.service.hits() + rig.service.misses(), 0u);

  // Nothing was cached: the next call asks again.
  test::ScriptedServer server(kPath);
  server.set({200, R"({"translation":"late"})"});
  test::TranslatorRig later(backend_at(server.url()));
  auto again = later.call(args());
  ASSERT_TRUE(again->resolved());
  EXPECT_EQ(again->value()["cached"], false);
}

TEST(TranslateText, SucceedsOnTheLastRetry) {
  test::RawHttpPeer peer("HTTP/1.1 200 OK", R"({"translation":"third time"})");
  // The first two requests are cut off and the third is answered, which uses up exactly the
  // retries allowed.
  peer.hang_up_first(2);
  test::TranslatorRig rig(backend_at(peer.url()));
  auto r = rig.call(args());
  ASSERT_TRUE(r->resolved()) << r->error();
  EXPECT_EQ(r->value()["text"], "third time");
  // A miss is counted once for the call, not once for each of its three attempts.
  EXPECT_EQ(rig.service.misses(), 1u);
  EXPECT_EQ(peer.requests().size(), 3u);
}

// A server that has already kept the player waiting its whole time-out is not asked again:
// three attempts would make one press wait three time-outs and the pauses between them
// (61 s at the shipped 20 s).
TEST(TranslateText, GivesUpAfterOneTimeOutWhenTheServerIsSilentOrStalls) {
  test::WaitingServers waiting(kPath);
  auto& silent = waiting.silent;
  auto& stalling = waiting.stalling;
  struct Case {
    const char* name;
    std::string url;
    std::chrono::milliseconds timeout;
  };
  // The silent server is used by two rows and the stalling one by a single row, which gives the
  // request counts at the end: one request per call.
  const Case cases[] = {
      {"silent", silent.url(), 400ms},
      {"stalls in the body", stalling.url(), 400ms},
      {"silent, at the shipped time-out", silent.url(), kTranslateRequestTimeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TranslatorRig rig(backend_at(c.url, c.timeout));
    test::LogTail tail(rig.t);
    std::string out;
    std::shared_ptr<shell::RecordingResponder> r;
    auto start = std::chrono::steady_clock::now();
    {
      test::Console console;
      // The wait is 10 s longer than the time-out, so a call that wrongly retries can still finish
      // and then fail on the checks for output and duration.
      r = rig.call(args(), static_cast<int>(c.timeout.count()) + 10000);
      out = console.out();
    }
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r->error(), "network");
    EXPECT_EQ(out.find("retry"), std::string::npos) << out;
    EXPECT_GE(took, c.timeout - 20ms);
    // For 400 ms the call must end between 380 and 900 ms. A retry would need at least 400 + 300 +
    // 400 = 1100 ms.
    EXPECT_LT(took, c.timeout + 500ms);  // a second attempt alone would take longer
    EXPECT_EQ(test::log_messages(tail.next()),
              std::vector<std::string>{"[translate] error=network reason=send_failed"});
  }
  EXPECT_EQ(silent.received_count(), 2u);
  EXPECT_EQ(stalling.received_count(), 1u);
}

TEST(TranslateText, OtherKindsAreNotRetried) {
  test::ScriptedServer server(kPath);
  test::TranslatorRig rig(backend_at(server.url()));
  // The kind follows the code in the backend's reply; a body that is not JSON ends as "other". All
  // of these are answers the server did give, unlike a dropped connection, so asking again is
  // ruled out.
  const std::pair<test::Answer, const char*> cases[] = {
      {{503, R"({"error":"upstream_busy"})"}, "busy"},
      {{429, R"({"error":"rate_limited"})"}, "rate"},
      {{401, R"({"error":"unauthorized"})"}, "auth"},
      {{413, R"({"error":"too_long"})"}, "too_long"},
      {{500, "not json"}, "other"},
  };
  for (const auto& [answer, kind] : cases) {
    SCOPED_TRACE(kind);
    server.set(answer);
    size_t before = server.received_count();
    std::string out;
    std::shared_ptr<shell::RecordingResponder> r;
    {
      test::Console console;
      r = rig.call(args());
      out = console.out();
    }
    EXPECT_EQ(r->error(), kind);
    // Each case sends the same text to the same rig, so exactly one more request shows two things:
    // there was no retry, and the failure before it was not cached.
    EXPECT_EQ(server.received_count(), before + 1);
    EXPECT_EQ(out.find("retry"), std::string::npos);
  }
  EXPECT_EQ(rig.service.hits() + rig.service.misses(), 0u);
}

TEST(TranslateText, QuotaFromTheModelIsNotRetried) {
  const char* old = std::getenv("GEMINI_API_KEY");
  // The value is copied before setenv runs, since the pointer from getenv may no longer be valid
  // afterwards.
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("GEMINI_API_KEY", "AIzaQuotaTest", 1);
  test::ScriptedServer server("/v1beta/models/gemini-2.5-flash-lite:generateContent");
  server.set({429, R"({"error":{"message":"quota"}})"});
  {
    // The inner block ends the rig's life before the variable is restored, so the test key is in
    // place for as long as the rig exists.
    test::TranslatorRig rig(DirectProvider{server.url(), &http::default_client(), 5000ms});
    EXPECT_EQ(rig.call(args())->error(), "quota");
  }
  // A quota error is final for the call: repeating it would only spend more of the same quota.
  EXPECT_EQ(server.received_count(), 1u);
  // A variable that was not set before is removed again; setting it to an empty string would not
  // be the same state.
  if (saved)
    ::setenv("GEMINI_API_KEY", saved->c_str(), 1);
  else
    ::unsetenv("GEMINI_API_KEY");
}

TEST(TranslateText, AnEmptyTranslationIsCachedAndAnswered) {
  test::ScriptedServer server(kPath);
  server.set({200, R"({"translation":""})"});
  test::TranslatorRig rig(backend_at(server.url()));
  // The flag is both the round and the expectation: the first call asks the server and the second
  // must find the entry. An empty text is therefore a stored result and must not be taken for "not
  // in the cache".
  for (bool cached : {false, true}) {
    auto r = rig.call(args());
    ASSERT_TRUE(r->resolved()) << r->error();
    EXPECT_EQ(r->value()["text"], "");
    EXPECT_EQ(r->value()["cached"], cached);
  }
  EXPECT_EQ(server.received_count(), 1u);
}

TEST(TranslateText, AHitNamesTheProviderTheProcessRunsWith) {
  const char* old = std::getenv("GEMINI_API_KEY");
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("GEMINI_API_KEY", "AIzaNameTest", 1);
  test::ScriptedServer server("/v1beta/models/gemini-2.5-flash-lite:generateContent");
  server.set({200, R"({"candidates":[{"content":{"parts":[{"text":"ok"}]}}]})"});
  {
    test::TranslatorRig rig(DirectProvider{server.url(), &http::default_client(), 5000ms});
    for (bool cached : {false, true}) {
      auto r = rig.call(args());
      ASSERT_TRUE(r->resolved()) << r->error();
      // The provider's name is part of the answer on a hit too, when no request is made.
      EXPECT_EQ(r->value()["provider"], "gemini");
      EXPECT_EQ(r->value()["cached"], cached);
    }
  }
  if (saved)
    ::setenv("GEMINI_API_KEY", saved->c_str(), 1);
  else
    ::unsetenv("GEMINI_API_KEY");
}

TEST(TranslateText, ABrokenCacheLockRejectsAndCountsNothing) {
  test::ScriptedServer server(kPath);
  server.set({200, R"({"translation":"x"})"});
  test::TranslatorRig rig(backend_at(server.url()));
  // This call fills the cache while the lock still works. It accounts for the single miss expected
  // at the end.
  ASSERT_TRUE(rig.call(args())->resolved());
  rig.service.break_cache_lock();
  // One text is already cached and the other is new. Both must be rejected, as neither can be
  // looked up without the lock.
  for (const Json& a : {args(), args({{"text", "new"}})}) {
    auto r = rig.call(a);
    EXPECT_EQ(r->error(), "cache lock poisoned");
  }
  EXPECT_EQ(rig.service.hits(), 0u);
  EXPECT_EQ(rig.service.misses(), 1u);
  // The statistics can still be read after the lock is broken.
  EXPECT_EQ(translator_stats(rig.service)->dump(), R"({"hits":0,"misses":1})");
}

TEST(TranslateText, ConcurrentCallsEachGetTheirOwnAnswer) {
  test::ScriptedServer server(kPath);
  server.set_handler([](const httplib::Request& req, httplib::Response& res) {
    // The delay keeps the requests open long enough to overlap; with instant answers, calls
    // handled one by one would also meet the time limit below.
    std::this_thread::sleep_for(400ms);
    auto body = nlohmann::json::parse(req.body);
    res.set_content(nlohmann::json{{"translation", "T:" + body["text"].get<std::string>()}}.dump(), "application/json");
  });
  test::TranslatorRig rig(backend_at(server.url()));
  std::vector<std::shared_ptr<shell::RecordingResponder>> same, different;
  // All twelve calls are started before any is waited for. The six equal texts may each miss,
  // because the first answer is not stored until its request returns.
  for (int i = 0; i < 6; ++i) same.push_back(rig.start(args({{"text", "same"}})));
  for (int i = 0; i < 6; ++i) different.push_back(rig.start(args({{"text", "line " + std::to_string(i)}})));
  auto start = std::chrono::steady_clock::now();
  for (auto& r : same) {
    ASSERT_TRUE(r->wait(5000));
    ASSERT_TRUE(r->resolved()) << r->error();
    EXPECT_EQ(r->value()["text"], "T:same");
    // Each responder must be answered exactly once, even when several calls race for the same
    // cache entry.
    EXPECT_EQ(r->answers(), 1);
  }
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(different[i]->wait(5000));
    EXPECT_EQ(different[i]->value()["text"], "T:line " + std::to_string(i));
  }
  // Requests overlap instead of queueing behind one another's translations (one after
  // another they would take 4.8 s; the margin absorbs a loaded machine).
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2400ms);
  // How the twelve calls divide is left to timing: the six different texts must miss and of the
  // equal ones at least one does, so there are 7 to 12 misses. What has to hold is the sum, and
  // one request for each miss.
  EXPECT_EQ(rig.service.hits() + rig.service.misses(), 12u);
  EXPECT_EQ(rig.service.misses(), server.received_count());
  // Whatever raced, the same text is a hit afterwards.
  EXPECT_EQ(rig.call(args({{"text", "same"}}))->value()["cached"], true);
}

TEST(TranslatorService, ChoosesItsProviderOnceFromTheEnvironment) {
  const char* old = std::getenv("ORLU_TRANSLATE_DIRECT");
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  struct Case {
    const char* value;  // nullptr: unset
    TranslateProvider provider;
    const char* err;
  };
  // What counts is whether the variable is set, not what it says: an empty string and "0" both
  // select the direct provider. The last value is not valid UTF-8, since c3 needs a continuation
  // byte and 28 is none, and it is treated like an unset variable.
  const Case cases[] = {
      {"", TranslateProvider::Direct,
       "[translator] ORLU_TRANSLATE_DIRECT set \xe2\x80\x94 using direct Gemini (dev only)\n"},
      {"0", TranslateProvider::Direct,
       "[translator] ORLU_TRANSLATE_DIRECT set \xe2\x80\x94 using direct Gemini (dev only)\n"},
      {nullptr, TranslateProvider::Backend, ""},
      {"\xc3\x28", TranslateProvider::Backend, ""},
  };
  for (const auto& c : cases) {
    if (c.value)
      ::setenv("ORLU_TRANSLATE_DIRECT", c.value, 1);
    else
      ::unsetenv("ORLU_TRANSLATE_DIRECT");
    // Capturing has to begin before the service is built, because the notice is written during
    // construction.
    test::Console console;
    TranslatorService service;
    EXPECT_EQ(service.provider(), c.provider);
    EXPECT_EQ(console.err(), c.err);
    EXPECT_EQ(console.out(), "");
    EXPECT_EQ(translator_stats(service)->dump(), R"({"hits":0,"misses":0})");
  }
  if (saved)
    ::setenv("ORLU_TRANSLATE_DIRECT", saved->c_str(), 1);
  else
    ::unsetenv("ORLU_TRANSLATE_DIRECT");
}

TEST(TranslateText, IsWiredIntoTheDispatcher) {
  test::TestApp t;
  ASSERT_TRUE(t.start());
  // Blank text is refused before any request, so this proves the command is registered without
  // contacting the built-in backend. The counters stay at zero for the same reason.
  EXPECT_EQ(t.call("translate_text", {{"text", " "}, {"sourceLang", "ja"}})->error(), "empty text to translate");
  auto stats = t.call("translator_stats");
  ASSERT_TRUE(stats->resolved());
  EXPECT_EQ(stats->value().dump(), R"({"hits":0,"misses":0})");
}

}  // namespace
}  // namespace orlu

namespace orlu {
namespace {

TEST(ShippedSettings, RequestsUseTheBuiltInBackendAndTheirFullTimeOuts) {
  // std::get throws if the variant holds the other provider, so a wrong choice fails here before
  // any field is compared.
  auto backend = std::get<BackendProvider>(builtin_provider(TranslateProvider::Backend));
  EXPECT_EQ(backend.settings.url, config::backend_settings().url);
  EXPECT_EQ(backend.settings.publishable_key, config::backend_settings().publishable_key);
  EXPECT_EQ(backend.timeout, std::chrono::seconds(20));
  auto direct = std::get<DirectProvider>(builtin_provider(TranslateProvider::Direct));
  EXPECT_EQ(direct.api_base, config::gemini_api_base());
  EXPECT_EQ(direct.timeout, std::chrono::seconds(20));
  // Left at its defaults on purpose: the checks below are about the values a caller gets without
  // setting anything. The settings are a callable, so the address is obtained by calling it.
  VisionOptions vision;
  EXPECT_EQ(vision.timeout, std::chrono::seconds(30));
  EXPECT_EQ(vision.settings().url, config::backend_settings().url);
}

}  // namespace
}  // namespace orlu
