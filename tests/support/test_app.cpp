/*
 * Puts the host together for a test, with its data in a temporary directory and its commands sent
 * through the shell under a window's name. The constructor wires the parts, start() connects the
 * handlers and hands over the setup, and call() sends a command and waits on its responder.
 */
#include "support/test_app.hpp"

#include <fstream>
#include <random>
#include <sstream>

#include "app/dispatcher.hpp"
#include "app/setup.hpp"
#include "app/windows.hpp"
#include "realtime/realtime.hpp"
#include "updater/updater.hpp"

namespace orlu::test {

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("orlu-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error_code a failed removal is ignored rather than thrown from a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TestApp::TestApp()
    : config(config::build_builtin_config()),
      shell(config),
      log([this]() -> Result<std::filesystem::path> {
        // Asked of the shell when called, because the data directory is set only in the
        // constructor body, after log is built.
        ORLU_TRY(auto dir, shell.app_local_data_dir());
        return dir / "logs";
      }),
      app{shell, config, Platform{&system, &desktop, &ocr, &elevation}, tasks, log},
      host{app, regions, realtime, target, translator, &updates} {
  shell.set_data_dir(data.path() / "com.orlu.app");
  shell.set_shortcut_handler(
      [this](const shell::Shortcut& s, shell::ShortcutState st) { on_global_shortcut(app, s, st); });
}

TestApp::~TestApp() {
  // Realtime loops are detached and use this fixture: stop them and let them return.
  (void)stop_realtime(realtime);
  realtime.wait_loops_ended(std::chrono::seconds(10));
  tasks.wait_idle();
}

Outcome TestApp::start() {
  shell::ShellStart s;
  s.invoke_handler = [this](shell::PageCall c) { return invoke_handler(host, std::move(c)); };
  s.setup = [this] { return setup_app(host, SetupOptions{false}); };
  return shell.start(s);
}

std::shared_ptr<shell::RecordingResponder> TestApp::call(const std::string& command, const Json& args,
                                                         const std::string& window) {
  auto r = std::make_shared<shell::RecordingResponder>();
  shell.call(window, command, args, r);
  r->wait();
  return r;
}

std::string TestApp::log_text() const {
  // A log file that does not exist gives an empty string.
  std::ifstream in(log_dir() / "orlu.log");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace orlu::test
