#pragma once
// The whole host on the GTK shell, under the display of $DISPLAY, with the test pages. The
// event loop owns the process's main thread; the tests run on a thread of their own and
// reach the windows through the shell, the pages and the X tools (xdotool, xwininfo, xprop).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/click_through.hpp"
#include "app/host.hpp"
#include "config/builtin_config.hpp"
#include "core/app.hpp"
#include "core/log.hpp"
#include "platform/desktop.hpp"
#include "platform/system.hpp"
#include "realtime/realtime_state.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "support/test_app.hpp"
#include "target/target_state.hpp"
#include "translator/translator_service.hpp"
#include "updater/updater.hpp"
#include "util/tasks.hpp"

namespace orlu::x11test {

struct Harness {
  Harness();

  std::filesystem::path root;  // the run's own folder: XDG folders, fake opener, log
  config::BuiltinConfig config;
  std::unique_ptr<platform::System> system;
  std::unique_ptr<platform::Desktop> desktop;
  shell::GtkShell shell;
  TaskRuntime tasks;
  Log log;
  Regions regions;
  RealtimeState realtime;
  TargetState target;
  TranslatorService translator{TranslateProvider::Backend};
  UpdaterEnv updates = test::TestApp::no_startup_check();  // no update check reaching for the network
  App app;
  Host host;

  std::atomic<bool> ready{false};
  std::atomic<bool> failed{false};
  std::string failure;  // written once before `failed` or `ready` is set

  std::filesystem::path log_file() const;
  std::filesystem::path opened_file() const { return root / "opened.txt"; }
};

Harness& harness();

// Output of a shell command line (stdout), and its exit status.
std::string sh(const std::string& command, int* status = nullptr);
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 5000);

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};
Geometry geometry(uint64_t xid);
std::string xprop(uint64_t xid, const std::string& property);
uint64_t active_window();
uint64_t xid_of(const std::string& label);

// The value with object members in no particular order, for comparing page answers.
inline nlohmann::json plain(const Json& j) { return nlohmann::json::parse(j.dump()); }

// The page's answer to `body` (the body of an async function), or a failed assertion.
Json page(const std::string& label, const std::string& body);

// Every test starts from the windows as the program starts: main shown, overlay hidden, no
// interactive regions, empty page records.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  Harness& h = harness();
};

}  // namespace orlu::x11test
