// The composition root: the one place that knows every concrete piece. It prepares the
// environment and the managed state, picks the platform and the shell, hands both to the
// application and runs the window event loop on the main thread until the program exits.
#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/click_through.hpp"
#include "app/dispatcher.hpp"
#include "app/env_file.hpp"
#include "app/host.hpp"
#include "app/setup.hpp"
#include "app/windows.hpp"
#include "config/asset_table.hpp"
#include "config/builtin_config.hpp"
#include "core/app.hpp"
#include "core/log.hpp"
#include "platform/memory.hpp"
#include "ocr/reading.hpp"
#include "platform/tesseract/tesseract_engine.hpp"
#include "platform/thread.hpp"
#include "platform/x11/linux_system.hpp"
#include "platform/x11/pkexec_elevation.hpp"
#include "platform/x11/x11_desktop.hpp"
#include "realtime/realtime.hpp"
#include "realtime/realtime_state.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "target/target_state.hpp"
#include "translator/translator_service.hpp"
#include "util/tasks.hpp"

int main() {
  using namespace orlu;
  platform::hold_only_what_is_used();
  (void)load_env_file(".env");

  // Created before any window exists and shared for the life of the process. The provider
  // choice of the translator sees what .env set.
  static Regions regions;
  static RealtimeState realtime;
  static TargetState target;
  static TranslatorService translator;

  static std::optional<config::BuiltinConfig> cfg;
  static const config::AssetTable* assets = nullptr;
  auto built = platform::run_on_thread_with_stack(8 * 1024 * 1024, [] {
    try {
      cfg = config::build_builtin_config();
      assets = &config::embedded_assets();
    } catch (const std::exception& e) {
      std::cerr << "the generated application context failed during creation: " << e.what() << '\n';
    }
  });
  if (!built) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return 101;
  }
  if (!cfg) return 101;

  static auto system = platform::make_linux_system();
  // Before the toolkit starts: the desktop installs its X error handler.
  static auto desktop = platform::make_x11_desktop();
  static auto ocr = orlu::make_judging_engine(orlu::platform::make_tesseract_recognizer());
  static auto shell = shell::make_gtk_shell(*cfg, *assets);
  static TaskRuntime tasks;
  static Log log([]() -> Result<std::filesystem::path> {
    ORLU_TRY(auto dir, shell->app_local_data_dir());
    return dir / "logs";
  });

  Platform platform;
  platform.system = system.get();
  platform.desktop = desktop.get();
  platform.ocr = ocr.get();
  platform.elevation = &platform::pkexec_elevation();
  static App app{*shell, *cfg, platform, tasks, log};
  static Host host{app, regions, realtime, target, translator};

  shell->set_shortcut_handler(
      [](const shell::Shortcut& s, shell::ShortcutState st) { on_global_shortcut(app, s, st); });
  shell::ShellStart start;
  start.invoke_handler = [](shell::PageCall call) { return invoke_handler(host, std::move(call)); };
  start.setup = [] {
    auto s = setup_app(host);
    if (!s) {
      std::cerr << "Failed to setup app: " << s.error() << '\n';
      std::_Exit(101);
    }
    return s;
  };
  auto code = shell->run(start);
  if (!code) {
    std::cerr << "error while running application: " << code.error() << '\n';
    return 101;
  }
  // A realtime loop still running would go on reading a game no window shows any more.
  (void)stop_realtime(realtime);
  realtime.wait_loops_ended(std::chrono::seconds(2));
  // The detached watcher thread ends with the process; skip static destructors.
  std::cout.flush();
  std::_Exit(*code);
}
