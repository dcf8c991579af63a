/*
 * Turns hotkeys, tray actions and window events into show, hide and focus requests on the main and
 * overlay windows. Windows are looked up by label on each call, and a missing one makes the
 * request do nothing. No visibility flag is kept here: the window itself is asked, so the hotkey,
 * the tray and the page commands cannot disagree about the state.
 */
#include "app/windows.hpp"

#include "config/event_names.hpp"
#include "core/app.hpp"

namespace orlu {

// Window requests that fail are dropped: the next step is still worth trying.
void toggle_overlay(App& app) {
  shell::Window* overlay = app.shell.window("overlay");
  if (!overlay) return;
  auto visible = overlay->is_visible();
  // A failed visibility query counts as hidden, so the toggle then tries to show the overlay.
  if (visible && *visible) {
    (void)overlay->hide();
  } else {
    (void)overlay->show();
    (void)overlay->set_focus();
  }
}

// Showing alone would leave a minimized window minimized, so it is also restored before it takes
// the focus.
void show_main_window(App& app) {
  shell::Window* main = app.shell.window("main");
  if (!main) return;
  (void)main->show();
  (void)main->unminimize();
  (void)main->set_focus();
}

void on_global_shortcut(App& app, const shell::Shortcut& shortcut, shell::ShortcutState state) {
  // A shortcut reports more than one state. Acting on anything but the press could toggle the
  // overlay twice for one keystroke and leave it as it was.
  if (state != shell::ShortcutState::Pressed) return;
  if (shortcut == kF10) {
    toggle_overlay(app);
  } else if (shortcut == kF9) {
    // The overlay is shown before the event goes out, but unlike in toggle_overlay it is not given
    // the focus. Without an overlay no event is sent.
    shell::Window* overlay = app.shell.window("overlay");
    if (!overlay) return;
    (void)overlay->show();
    (void)app.shell.emit(events::kTranslateRegion, Json(nullptr));
  }
}

void on_tray_menu(App& app, const std::string& item_id) {
  if (item_id == "open")
    show_main_window(app);
  else if (item_id == "quit")
    app.shell.exit(0);
  else if (item_id == "toggle")
    toggle_overlay(app);
}

void on_tray_event(App& app, const shell::TrayEvent& event) {
  if (event.kind == shell::TrayEventKind::Click && event.button == shell::MouseButton::Left) show_main_window(app);
}

// Closing the main window only hides it, so the tray can bring it back; the tray's quit item is
// what exits the program.
void on_main_window_event(shell::Window& main, const shell::WindowEvent& event) {
  if (event.kind != shell::WindowEventKind::CloseRequested) return;
  // The event carries a pointer through which the close is vetoed; it may be null, hence the test.
  if (event.prevent_close) *event.prevent_close = true;
  (void)main.hide();
}

// False covers three cases: no overlay window, a failed query, and a window that is really hidden.
bool overlay_visible(App& app) {
  shell::Window* overlay = app.shell.window("overlay");
  if (!overlay) return false;
  auto visible = overlay->is_visible();
  return visible && *visible;
}

// Sets a given state instead of flipping the current one, so repeating a call cannot reverse it.
void set_overlay_visible(App& app, bool visible) {
  shell::Window* overlay = app.shell.window("overlay");
  if (!overlay) return;
  if (visible) {
    (void)overlay->show();
    (void)overlay->set_focus();
  } else {
    (void)overlay->hide();
  }
}

}  // namespace orlu
