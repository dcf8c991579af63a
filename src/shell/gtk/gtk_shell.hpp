#pragma once
// The window shell on GTK3 + WebKitGTK under X11: the windows of the configuration with
// their webviews on one web context, the pages served from the asset table, the page
// bridge, global hotkeys, the tray, message dialogs and the opener.
#include <memory>

#include "shell/shell.hpp"

namespace orlu::shell {

// A rectangle on the screen in X coordinates, for tests that click what the shell shows.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// How the tray icon is shown at the moment.
enum class TrayProtocol { None, StatusNotifier, XEmbed };

class GtkShell : public Shell {
 public:
  GtkShell(const config::BuiltinConfig& config, const config::AssetTable& assets);
  ~GtkShell() override;

  Window* window(std::string_view label) override;
  Outcome emit(const std::string& event, const Json& payload) override;
  Outcome emit_to(const std::string& label, const std::string& event, const Json& payload) override;
  void set_shortcut_handler(ShortcutHandler handler) override;
  Outcome register_shortcut(const Shortcut& shortcut) override;
  Outcome create_tray(TraySpec spec) override;
  Outcome register_dialog_service() override;
  void show_message_dialog(MessageDialog dialog, std::function<void(DialogAnswer)> answer) override;
  Result<std::filesystem::path> app_local_data_dir() override;
  void run_on_main(std::function<void()> work) override;
  void exit(int code) override;
  Outcome open_external(const std::string& target) override;
  std::string app_version() const override;
  Result<int> run(const ShellStart& start) override;

  // For tests and diagnostics, callable from any thread once `run` has created the windows.
  // Runs `body` as the body of an async function in the window's page and answers its
  // result as JSON (undefined answers null).
  Result<Json> run_page_script(std::string_view label, const std::string& body, int timeout_ms = 10000);
  // Activates a tray menu item the way a click on it does.
  Outcome activate_tray_item(const std::string& id);
  // The labels of the tray menu, separators as "-".
  std::vector<std::string> tray_menu_labels();
  TrayProtocol tray_protocol();
  // The status-notifier item's bus name; empty before it owns one.
  std::string tray_bus_name();
  // Where the XEmbed icon is docked; none while no tray host holds it.
  std::optional<ScreenRect> tray_icon_area();
  // Whether the tray's own menu is open, and where one of its items is while it is.
  bool tray_menu_shown();
  std::optional<ScreenRect> tray_menu_item_area(const std::string& id);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

std::unique_ptr<Shell> make_gtk_shell(const config::BuiltinConfig& config, const config::AssetTable& assets);

}  // namespace orlu::shell
