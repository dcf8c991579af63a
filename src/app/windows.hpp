#pragma once
// Showing and hiding the two windows: hotkeys, tray, the main window's close button and
// the overlay commands of the main page.
#include <string>

#include "shell/shell.hpp"
#include "util/json.hpp"

namespace orlu {

struct App;

void toggle_overlay(App& app);
void show_main_window(App& app);
void on_global_shortcut(App& app, const shell::Shortcut& shortcut, shell::ShortcutState state);
void on_tray_menu(App& app, const std::string& item_id);
void on_tray_event(App& app, const shell::TrayEvent& event);
void on_main_window_event(shell::Window& main, const shell::WindowEvent& event);

bool overlay_visible(App& app);
void set_overlay_visible(App& app, bool visible);

inline const shell::Shortcut kF9{0, "F9"};
inline const shell::Shortcut kF10{0, "F10"};

}  // namespace orlu
