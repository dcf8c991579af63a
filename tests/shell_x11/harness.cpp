/*
 * Runs the application and its tests in one process and supplies the helpers the tests use. main()
 * builds the harness, which prepares a private folder and environment, then gives its own thread
 * to the shell's event loop. A second thread waits until both pages have their bridge, records
 * success or the reason for failure, runs the tests and ends the loop; main() then joins it and
 * exits with its result. Started with --grab-key, the same program is instead a small client that
 * holds one key.
 */
#include "shell_x11/harness.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "app/dispatcher.hpp"
#include "app/setup.hpp"
#include "app/windows.hpp"
#include "config/asset_table.hpp"
#include "platform/x11/linux_system.hpp"
#include "platform/x11/x11_desktop.hpp"
#include "updater/updater.hpp"

namespace orlu::config {
const AssetTable& shell_test_pages();
}

namespace orlu::x11test {

namespace {

std::filesystem::path make_root() {
  std::random_device rd;
  auto root = std::filesystem::temp_directory_path() / ("orlu-shell-" + std::to_string(rd()));
  std::filesystem::create_directories(root / "bin");
  std::filesystem::create_directories(root / "data");
  std::filesystem::create_directories(root / "cache");
  std::filesystem::create_directories(root / "runtime");
  // Folders as an older version left them, open to every user: the shell closes them.
  const std::string id = config::build_builtin_config().identifier;
  for (const auto& dir : {root / "data" / id / "webview", root / "cache" / id / "webview"}) {
    std::filesystem::create_directories(dir);
    for (const auto& d : {dir, dir.parent_path()})
      std::filesystem::permissions(d, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                          std::filesystem::perms::others_exec);
  }
  std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
  // The system opener, replaced by one that writes down what it was asked to open.
  std::ofstream opener(root / "bin" / "xdg-open");
  opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (root / "opened.txt").string() << "'\n";
  opener.close();
  std::filesystem::permissions(root / "bin" / "xdg-open", std::filesystem::perms::owner_all);
  // Before the toolkit reads them.
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  // The fake opener's folder goes first so that a lookup of xdg-open finds it. The rest of the old
  // PATH stays because xdotool, xwininfo and xprop are still needed.
  std::string path = (root / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  setenv("PATH", path.c_str(), 1);
  return root;
}

}  // namespace

// Members are built in the order the struct declares them. root comes first, so make_root() has
// set the environment before the shell exists, and app and host come last because they are given
// members declared before them. Moving a declaration can break this.
Harness::Harness()
    : root(make_root()),
      config(config::build_builtin_config()),
      system(platform::make_linux_system()),
      desktop(platform::make_x11_desktop()),
      shell(config, config::shell_test_pages()),
      log([this]() -> Result<std::filesystem::path> {
        ORLU_TRY(auto dir, shell.app_local_data_dir());
        return dir / "logs";
      }),
      app{shell, config, Platform{system.get(), desktop.get(), nullptr, nullptr}, tasks, log},
      host{app, regions, realtime, target, translator, &updates} {
  shell.set_shortcut_handler(
      [this](const shell::Shortcut& s, shell::ShortcutState st) { on_global_shortcut(app, s, st); });
}

std::filesystem::path Harness::log_file() const { return root / "data" / config.identifier / "logs" / "orlu.log"; }

// Built on the first call, which main() makes before it starts the test thread. The key-holding
// client and the test listing return earlier, so they create no folder.
Harness& harness() {
  static Harness h;
  return h;
}

// Reads until every writer has closed the pipe, so a command left in the background needs its
// output redirected or this call waits for it. status receives the wait status from pclose(),
// where exit code 1 reads as 256. If popen() fails, the result is empty and status is left
// untouched.
std::string sh(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // One last look after the deadline, so a condition that came true during the final sleep counts
  // and a timeout of 0 still checks once.
  return condition();
}

// A window that xwininfo cannot find gives no matching lines, and the defaults remain: all zeros
// and not viewable.
Geometry geometry(uint64_t xid) {
  std::istringstream in(sh("xwininfo -id " + std::to_string(xid) + " 2>/dev/null"));
  Geometry g;
  std::string line;
  // Reads the number behind the key; stoi skips the blanks before it, so "  Width: 1280" gives
  // 1280.
  auto value = [&](const char* key) { return std::stoi(line.substr(line.find(key) + std::strlen(key))); };
  while (std::getline(in, line)) {
    if (line.find("Absolute upper-left X:") != std::string::npos)
      g.x = value("X:");
    else if (line.find("Absolute upper-left Y:") != std::string::npos)
      g.y = value("Y:");
    else if (line.find("  Width:") != std::string::npos)
      g.width = value("Width:");
    else if (line.find("  Height:") != std::string::npos)
      g.height = value("Height:");
    else if (line.find("Map State:") != std::string::npos)
      g.viewable = line.find("IsViewable") != std::string::npos;
  }
  return g;
}

std::string xprop(uint64_t xid, const std::string& property) {
  return sh("xprop -id " + std::to_string(xid) + " " + property + " 2>/dev/null");
}

uint64_t active_window() {
  std::string out = sh("xdotool getactivewindow 2>/dev/null");
  return out.empty() ? 0 : std::stoull(out);
}

uint64_t xid_of(const std::string& label) {
  shell::Window* w = harness().shell.window(label);
  if (!w) return 0;
  auto id = w->native_handle();
  return id ? *id : 0;
}

Json page(const std::string& label, const std::string& body) {
  auto r = harness().shell.run_page_script(label, body);
  EXPECT_TRUE(r) << label << ": " << (r ? "" : r.error()) << "\n" << body;
  return r ? *r : Json();
}

void ShellTest::SetUp() {
  // When startup failed, this ends SetUp and the test body does not run, so each test reports the
  // startup error.
  ASSERT_TRUE(h.ready) << "the shell did not start: " << h.failure;
  h.regions.replace({});
  if (auto* overlay = h.shell.window("overlay")) (void)overlay->hide();
  if (auto* main = h.shell.window("main")) (void)main->show();
  ASSERT_TRUE(wait_until([] { return !geometry(xid_of("overlay")).viewable && geometry(xid_of("main")).viewable; }));
  for (const char* label : {"main", "overlay"})
    page(label, "window.__events = []; window.__clicks = []; window.__violations = [];");
  // Parks the pointer near the lower right corner, so a position left by the test before cannot
  // fall inside a region.
  sh("xdotool mousemove 1900 1060");
}

}  // namespace orlu::x11test

using namespace orlu;

namespace {

// A second client that holds a key, for the test of a hotkey another program owns.
int grab_key_child(const std::string& key, const std::string& ready_file) {
  static config::BuiltinConfig cfg = config::build_builtin_config();
  cfg.windows.clear();
  static shell::GtkShell shell(cfg, config::shell_test_pages());
  shell::ShellStart start;
  start.setup = [key, ready_file]() -> Outcome {
    auto s = shell.register_shortcut({0, key});
    // Written after the attempt, so a reader of the file learns whether the key is held: it says
    // "grabbed" or gives the error text.
    std::ofstream(ready_file) << (s ? "grabbed" : s.error());
    return s;
  };
  auto r = shell.run(start);
  return r ? *r : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--grab-key") return grab_key_child(argv[2], argv[3]);
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  x11test::Harness& h = x11test::harness();
  shell::ShellStart start;
  start.invoke_handler = [&h](shell::PageCall call) {
    // A command answered later from another thread, as the asynchronous commands are.
    if (call.command == "test_answer_later") {
      // The thread owns a copy of the call, because the handler has returned before the answer is
      // sent.
      std::thread([call]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        call.resolve(Json{{"from", "worker"}, {"args", call.args}});
      }).detach();
      return true;
    }
    // A body that forgets to answer: the page must still hear back.
    if (call.command == "test_no_answer") return true;
    return invoke_handler(h.host, std::move(call));
  };
  start.setup = [&h] { return setup_app(h.host); };

  int rc = 1;
  std::thread tests([&] {
    bool up = x11test::wait_until(
        [&] {
          if (h.failed) return true;
          for (const char* label : {"main", "overlay"}) {
            auto r = h.shell.run_page_script(label, "return !!window.__orlu_bridge__;", 1000);
            if (!r || *r != Json(true)) return false;
          }
          return true;
        },
        30000);
    if (up && !h.failed) {
      h.ready = true;
    } else if (!h.failed) {
      h.failure = "the pages did not load";
      h.failed = true;
    }
    // Runs even when startup failed: the fixture then fails its tests with the stored reason, and
    // the exit code shows it.
    rc = RUN_ALL_TESTS();
    h.shell.exit(0);
  });
  auto run = h.shell.run(start);
  if (!run) {
    h.failure = run.error();
    h.failed = true;
  }
  // rc is written on the other thread, so it may be read only after this join.
  tests.join();
  // The web processes still write to their cache for a moment after the loop ends.
  x11test::sh("(sleep 3; rm -rf '" + h.root.string() + "') >/dev/null 2>&1 &");
  // _Exit() need not flush stdio, so buffered test output could be lost without this.
  std::fflush(stdout);
  // The watcher thread is detached and uses the harness: end without static destructors.
  std::_Exit(rc);
}
