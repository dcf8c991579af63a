// Runs every failure path of the translation and cloud OCR requests with one access token
// and one model key, against peers that echo them back, and then searches everything the
// program wrote (log file, standard output, standard error) for either secret.
#include <gtest/gtest.h>

#include <cstdlib>

#include "translator/fixture.hpp"
#include "vision/vision.hpp"

namespace orlu {
namespace {

using namespace std::chrono_literals;

constexpr const char* kToken = "eyJhbGciOiJIUzI1NiJ9.secret-access-token-4f1c.c2ln";
constexpr const char* kModelKey = "AIzaSecretModelKey-9d2e77";
constexpr const char* kBackendPath = "/functions/v1/translate";
constexpr const char* kModelPath = "/v1beta/models/gemini-2.5-flash-lite:generateContent";
constexpr const char* kVisionPath = "/functions/v1/ocr-vision";

// Answers with the secrets the request carried, in every place a reply can hold text.
void echo_secrets(test::ScriptedServer& server, int status, bool json) {
  server.set_handler([status, json](const httplib::Request& req, httplib::Response& res) {
    std::string secrets = req.get_header_value("Authorization") + " " + req.get_header_value("x-goog-api-key") +
                          " key=" + req.get_header_value("x-goog-api-key");
    res.status = status;
    if (!json) {
      res.set_content(secrets, "text/plain");
      return;
    }
    // The backend's functions put a code in "error", the model API an object with a message.
    nlohmann::json body = {{"error", secrets}, {"message", secrets}};
    if (req.path == kModelPath) body["error"] = {{"message", secrets}};
    res.set_content(body.dump(), "application/json");
  });
}

TEST(Secrets, NoLineOfAFullRunCarriesTheTokenOrTheKey) {
  const char* old_key = std::getenv("GEMINI_API_KEY");
  std::optional<std::string> saved = old_key ? std::optional<std::string>(old_key) : std::nullopt;
  ::setenv("GEMINI_API_KEY", kModelKey, 1);

  test::ScriptedServer backend(kBackendPath);
  test::ScriptedServer model(kModelPath);
  test::ScriptedServer vision(kVisionPath);
  std::string out, errs, log;
  {
    test::Console console;
    test::TranslatorRig via_backend(
        BackendProvider{{backend.url(), "sb_publishable_x"}, &http::default_client(), 300ms});
    test::TranslatorRig via_model(DirectProvider{model.url(), &http::default_client(), 300ms});
    Json args = {{"text", "abc"}, {"sourceLang", "ja"}, {"jwt", kToken}};
    auto text = [n = 0]() mutable { return "line " + std::to_string(n++); };

    const std::pair<int, bool> echoes[] = {{200, true}, {401, true},  {400, true}, {429, true},
                                           {500, true}, {403, false}, {200, false}};
    for (const auto& [status, json] : echoes) {
      echo_secrets(backend, status, json);
      echo_secrets(model, status, json);
      args["text"] = text();
      via_backend.call(args);
      via_model.call(args);
    }
    for (auto* server : {&backend, &model}) {
      server->never_answer();
      args["text"] = text();
      via_backend.call(args);
      via_model.call(args);
      server->stall_in_body();
      args["text"] = text();
      via_backend.call(args);
      via_model.call(args);
    }
    // Unusable requests: the secret inside a header value, in the URL, or nowhere to go.
    Json bad = args;
    bad["jwt"] = std::string(kToken) + "\r\nX: y";
    via_backend.call(bad);
    test::TranslatorRig refused(BackendProvider{
        {"http://127.0.0.1:" + std::to_string(test::refused_port()) + "/?key=" + kModelKey, "sb_publishable_x"},
        &http::default_client(),
        300ms});
    refused.call(args);
    test::TranslatorRig malformed(DirectProvider{std::string("http://[::1/") + kToken, &http::default_client(), 300ms});
    malformed.call(args);
    ::setenv("GEMINI_API_KEY", (std::string(kModelKey) + "\n").c_str(), 1);
    args["text"] = text();
    via_model.call(args);
    ::setenv("GEMINI_API_KEY", kModelKey, 1);

    // The cloud reader, on the same application.
    test::TestApp& t = via_backend.t;
    t.desktop.set_screen(400, 200);
    t.desktop.set_process(7, "/games/game");
    platform::FakeWindow game;
    game.id = 9;
    game.rect = {0, 0, 400, 200};
    game.pid = 7;
    game.fill(1, 2, 3);
    t.desktop.add_window(game);
    t.target.set(RememberedTarget{9, 7});
    VisionOptions options{[&] {
                            return config::BackendSettings{vision.url(), "sb_publishable_x"};
                          },
                          300ms, &http::default_client()};
    RegionFrac region{0, 0, 0.5, 0.5};
    for (const auto& [status, json] : echoes) {
      echo_secrets(vision, status, json);
      (void)test::vision(t, region, std::string(kToken), options);
    }
    vision.never_answer();
    (void)test::vision(t, region, std::string(kToken), options);
    (void)test::vision(t, region, std::string(kToken) + "\n", options);
    (void)test::vision(t, region, std::string("   "), options);

    log = via_backend.t.log_text() + via_model.t.log_text() + refused.t.log_text() + malformed.t.log_text();
    out = console.out();
    errs = console.err();
  }
  if (saved)
    ::setenv("GEMINI_API_KEY", saved->c_str(), 1);
  else
    ::unsetenv("GEMINI_API_KEY");

  // The run did reach the lines that could have carried them.
  EXPECT_NE(log.find("[translate] error="), std::string::npos);
  EXPECT_NE(log.find("[vision] error="), std::string::npos);
  EXPECT_NE(errs.find("[translator] api "), std::string::npos);
  EXPECT_NE(errs.find("[translator] backend "), std::string::npos);
  EXPECT_NE(errs.find("bad response json"), std::string::npos);
  EXPECT_GT(backend.received_count() + model.received_count() + vision.received_count(), 20u);

  for (const char* secret : {kToken, kModelKey}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in the log:\n" << log;
    EXPECT_EQ(out.find(secret), std::string::npos) << secret << " on standard output:\n" << out;
    EXPECT_EQ(errs.find(secret), std::string::npos) << secret << " on standard error:\n" << errs;
  }
}

}  // namespace
}  // namespace orlu
