#include <gtest/gtest.h>

#include <future>

#include "support/http_server.hpp"
#include "translator/fixture.hpp"
#include "updater/test_peers.hpp"
#include "updater/updater.hpp"
#include "vision/vision.hpp"

namespace orlu {
namespace {

using namespace std::chrono_literals;

constexpr const char* kToken = "tok.stalled-server.test";
constexpr const char* kKey = "sb_publishable_stalled_key";
constexpr int32_t kScreenW = 800, kScreenH = 600;

// Twice as many translations as the task pool has workers wait on a backend that never
// answers. The update check and a cloud reading started after them must still be answered
// by their own live servers while every translation is still waiting: a request that held
// a worker for its wait would queue them behind the silent backend's time-outs.
TEST(StalledServer, TranslationsWaitingOnASilentBackendHoldUpNeitherTheUpdateCheckNorCloudReading) {
  constexpr size_t kTranslations = 16;
  auto silent = std::make_unique<test::SilentPeer>();
  test::TestCertificates certs;
  test::TlsServer update_server(certs);
  update_server.server().Get("/latest.json", [](const httplib::Request&, httplib::Response& res) {
    Json manifest = {{"version", "1.0.11"},
                     {"platforms", {{"linux-x86_64", {{"url", "https://127.0.0.1:1/pkg"}, {"signature", "x"}}}}}};
    res.set_content(manifest.dump(), "application/json");
  });
  update_server.start();
  test::TrustingClient update_client(certs.ca);
  test::ScriptedServer vision_server("/functions/v1/ocr-vision");
  vision_server.set({200, R"({"text":"live"})"});

  // The shipped time-out, so nothing on the silent side ends by itself during the test.
  test::TranslatorRig rig(
      BackendProvider{config::BackendSettings{silent->url(), kKey}, &http::default_client(), kTranslateRequestTimeout});
  test::TestApp& t = rig.t;
  t.config.updater.endpoints = {update_server.url("/latest.json")};
  UpdaterEnv env;
  env.client = &update_client;
  env.startup_delay.reset();
  t.updates = env;
  t.desktop.set_screen(kScreenW, kScreenH);
  t.desktop.set_current_pid(100);
  t.desktop.set_process(100, "/usr/lib/orlu/ORLU");
  t.desktop.set_process(7, "/home/player/games/Game.x86_64");
  platform::FakeWindow game;
  game.id = 3;
  game.rect = {0, 0, kScreenW, kScreenH};
  game.pid = 7;
  game.fill(10, 20, 30);
  t.desktop.add_window(game);
  ASSERT_TRUE(t.start());
  t.tasks.wait_idle();
  t.target.set(RememberedTarget{3, 7});

  std::vector<std::shared_ptr<shell::RecordingResponder>> translations;
  for (size_t i = 0; i < kTranslations; ++i)
    translations.push_back(
        rig.start(Json{{"text", "line " + std::to_string(i)}, {"sourceLang", "ja"}, {"jwt", kToken}}));
  ASSERT_TRUE(silent->wait_connections(kTranslations, 10s))
      << "the translations did not all wait on the backend at once";

  auto started = std::chrono::steady_clock::now();
  auto check = std::make_shared<shell::RecordingResponder>();
  t.shell.call("main", "check_for_update", Json::object(), check);
  std::promise<Result<Json>> vision_promise;
  auto vision_answer = vision_promise.get_future();
  t.tasks.spawn([&] {
    VisionOptions options{[&] {
                            return config::BackendSettings{vision_server.url(), kKey};
                          },
                          kVisionRequestTimeout, &http::default_client()};
    ocr_vision_region(
        t.app, t.target, RegionFrac{0, 0, 0.5, 0.5}, std::string(kToken),
        [&](Result<Json> r) { vision_promise.set_value(std::move(r)); }, options);
  });

  // Far inside both time-outs (30 s each), with room for a loaded machine.
  ASSERT_TRUE(check->wait(10000)) << "check_for_update waited behind the stalled translations";
  ASSERT_TRUE(check->resolved()) << check->error();
  EXPECT_EQ(check->value(), (Json{{"status", "up_to_date"}, {"version", nullptr}, {"reason", nullptr}}));
  ASSERT_EQ(vision_answer.wait_for(10s), std::future_status::ready) << "ocr_vision_region waited behind them";
  auto vision = vision_answer.get();
  ASSERT_TRUE(vision.ok()) << vision.error();
  EXPECT_EQ((*vision)["text"], "live");
  EXPECT_LT(std::chrono::steady_clock::now() - started, kTranslateRequestTimeout);
  for (const auto& r : translations) EXPECT_EQ(r->answers(), 0) << "a translation ended before its server answered";

  // The backend going away ends the waiting translations as network failures.
  silent.reset();
  for (const auto& r : translations) {
    ASSERT_TRUE(r->wait(10000));
    EXPECT_EQ(r->error(), "network");
  }
}

}  // namespace
}  // namespace orlu
