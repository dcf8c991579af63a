#pragma once
// A complete application handle on the headless shell and the fake platform, with its own
// temporary data folder, for tests of commands and start-up.
#include <filesystem>
#include <memory>
#include <string>

#include "app/click_through.hpp"
#include "app/host.hpp"
#include "config/builtin_config.hpp"
#include "core/app.hpp"
#include "core/log.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_elevation.hpp"
#include "platform/fake/fake_ocr.hpp"
#include "platform/fake/fake_system.hpp"
#include "realtime/realtime_state.hpp"
#include "shell/headless/headless_shell.hpp"
#include "target/target_state.hpp"
#include "translator/translator_service.hpp"
#include "updater/updater.hpp"
#include "util/tasks.hpp"

namespace orlu::test {

// A fresh folder under the system's temporary directory, removed again on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct TestApp {
  TestApp();
  ~TestApp();

  // Starts the headless shell with the real dispatcher and setup hook (watcher thread off).
  Outcome start();
  // Calls a command like a page would and waits for its answer.
  std::shared_ptr<shell::RecordingResponder> call(const std::string& command, const Json& args = Json::object(),
                                                  const std::string& window = "main");
  std::filesystem::path log_dir() const { return data.path() / "com.orlu.app" / "logs"; }
  std::string log_text() const;

  TempDir data;
  config::BuiltinConfig config;
  shell::HeadlessShell shell;
  platform::FakeSystem system;
  platform::FakeDesktop desktop;
  platform::FakeOcr ocr;
  platform::FakeElevation elevation;
  TaskRuntime tasks;
  Log log;
  Regions regions;
  RealtimeState realtime;
  TargetState target;
  TranslatorService translator{TranslateProvider::Backend};
  // What the update flow uses; no start-up check unless a test asks for one: it would wait
  // seconds and then reach for the network on every start.
  UpdaterEnv updates = no_startup_check();
  App app;
  // The services above with every subsystem's state, as the dispatcher and start-up get them.
  Host host;

  static UpdaterEnv no_startup_check() {
    UpdaterEnv env;
    env.startup_delay.reset();
    return env;
  }
};

}  // namespace orlu::test
