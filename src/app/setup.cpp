/*
 * Brings the running program into its working state in one pass: updater, shortcuts, overlay
 * placement, main-window handler, tray, and last the click-through watcher. Trouble with the
 * updater or the overlay is logged or ignored and start-up goes on, whereas a watcher thread that
 * cannot start ends the routine with an error. The callbacks, the spawned update check and the
 * watcher all hold plain pointers into the host or its windows, so those objects must outlive
 * them.
 */
#include "app/setup.hpp"

#include "app/click_through.hpp"
#include "app/host.hpp"
#include "app/windows.hpp"
#include "config/builtin_config.hpp"
#include "core/app.hpp"
#include "platform/thread.hpp"
#include "target/target.hpp"
#include "updater/updater.hpp"
#include "util/tasks.hpp"

namespace orlu {

namespace {

// Each step depends on the one before: a packaged install stops first, then a failed registration,
// then a missing dialog service. The update check is spawned only when all three have passed.
void wire_updates(App& app, const UpdaterEnv* env) {
  if (!is_unpackaged_build(app)) {
    append_log_line(app, "[updater] packaged install detected: updater not initialized");
    return;
  }
  auto updater = register_updater(app, env);
  if (!updater) {
    append_log_line(app, "[updater] unpackaged build: updater unavailable (" + updater.error() + ")");
    return;
  }
  append_log_line(app, "[updater] unpackaged build: updater initialized");
  auto dialog = app.shell.register_dialog_service();
  if (!dialog) {
    append_log_line(app, "[updater] error stage=check reason=dialog_unavailable (" + dialog.error() + ")");
    return;
  }
  App* handle = &app;
  // The check runs as a task, so start-up does not wait for it. It keeps raw pointers to the app
  // and the environment, which must stay alive until it ends.
  app.tasks.spawn([handle, env] { startup_update_check(*handle, env); });
}

// Stretches the overlay over the primary monitor. If the window or monitor is missing, or a
// request fails, start-up goes on with the overlay as it was.
void place_overlay(App& app) {
  shell::Window* overlay = app.shell.window("overlay");
  if (!overlay) return;
  auto monitor = overlay->primary_monitor();
  // Two tests are needed: the query itself can fail, and a successful query can still hold no
  // monitor.
  if (!monitor || !*monitor) return;
  (void)overlay->set_position((*monitor)->position);
  (void)overlay->set_size((*monitor)->size);
}

// Changes nothing on the window; it only records in the log whether the overlay exists and has a
// native handle.
void keep_overlay_filmable(App& app) {
  shell::Window* overlay = app.shell.window("overlay");
  if (!overlay) {
    append_log_line(app, "[capture] overlay filmable=no reason=no_window");
    return;
  }
  auto handle = overlay->native_handle();
  if (!handle) {
    append_log_line(app, "[capture] overlay filmable=no reason=no_hwnd");
    return;
  }
  // Nothing hides a window from capture on this platform; the overlay stays filmable.
  append_log_line(app, "[capture] overlay filmable=true");
}

}  // namespace

Outcome setup_app(Host& host, SetupOptions options) {
  App& app = host.app;
  wire_updates(app, host.updater_env);
  append_log_line(app, "[app] ORLU " + app.config.version_text + " starting");
  log_dpi_awareness(app.platform.desktop, app.log);

  // These are the same constants that on_global_shortcut compares against, so a changed key stays
  // in step on both sides.
  ORLU_CHECK(app.shell.register_shortcut(kF10));
  ORLU_CHECK(app.shell.register_shortcut(kF9));

  place_overlay(app);
  keep_overlay_filmable(app);

  if (shell::Window* main = app.shell.window("main")) {
    main->on_window_event([main](const shell::WindowEvent& e) { on_main_window_event(*main, e); });
  }

  shell::TraySpec tray;
  // The ids must match the strings tested in on_tray_menu; an id unknown there is silently
  // ignored.
  tray.menu = {
      {"toggle", "เปิด/ปิด โอเวอร์เลย์", false, true},
      {"open", "เปิดหน้าต่างหลัก", false, true},
      {"", "", true, true},
      {"quit", "ออกจากโปรแกรม", false, true},
  };
  tray.tooltip = "ORLU";
  // A left click is already taken: on_tray_event opens the main window with it.
  tray.menu_on_left_click = false;
  // Without pixels the icon fields keep their defaults. Otherwise the tray gets a pointer into
  // app.config, not a copy made here.
  if (!app.config.icon.rgba.empty()) {
    tray.icon_rgba = &app.config.icon.rgba;
    tray.icon_width = app.config.icon.width;
    tray.icon_height = app.config.icon.height;
  }
  App* handle = &app;
  tray.on_menu = [handle](const std::string& id) { on_tray_menu(*handle, id); };
  tray.on_tray = [handle](const shell::TrayEvent& e) { on_tray_event(*handle, e); };
  ORLU_CHECK(app.shell.create_tray(std::move(tray)));

  // The thread is detached and cannot be joined, so the app and the regions it points to must live
  // as long as it runs.
  if (options.start_click_through_watcher) {
    const Regions* regions = &host.regions;
    auto started = platform::start_detached_thread([handle, regions] { click_through_watcher(*handle, *regions); });
    if (!started) return err("cannot start the click-through watcher thread: " + started.error());
  }
  return {};
}

}  // namespace orlu
