#include "shell/gtk/gtk_tray.hpp"

#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>

namespace orlu::shell::gtk {

namespace {

struct ItemData {
  Tray* tray;
  std::string id;
};

void on_activate(GtkMenuItem*, gpointer data) {
  auto* item = static_cast<ItemData*>(data);
  if (item->tray->spec.on_menu) item->tray->spec.on_menu(item->id);
}

// The indicator takes its icon from a file: the configured pixels are written once to the
// program's runtime folder. Answers the folder, empty when no icon could be written.
std::string write_icon(const TraySpec& spec, const std::string& identifier) {
  if (!spec.icon_rgba || spec.icon_width == 0 || spec.icon_height == 0 ||
      spec.icon_rgba->size() < static_cast<size_t>(spec.icon_width) * spec.icon_height * 4)
    return {};
  std::filesystem::path dir = std::filesystem::path(g_get_user_runtime_dir()) / identifier;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return {};
  GBytes* bytes = g_bytes_new(spec.icon_rgba->data(), spec.icon_rgba->size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(spec.icon_width),
                                                static_cast<int>(spec.icon_height),
                                                static_cast<int>(spec.icon_width * 4));
  g_bytes_unref(bytes);
  bool saved = gdk_pixbuf_save(pixbuf, (dir / "orlu-tray.png").c_str(), "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  return saved ? dir.string() : std::string();
}

}  // namespace

Tray::~Tray() {
  if (indicator) g_object_unref(indicator);
}

Outcome Tray::create(TraySpec s) {
  if (indicator) return err("the tray icon exists already");
  spec = std::move(s);
  menu = gtk_menu_new();
  if (!menu) return err("failed to create the tray menu");
  for (const auto& entry : spec.menu) {
    GtkWidget* item = entry.separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(entry.label.c_str());
    if (!item) return err("failed to create tray menu item " + entry.id);
    gtk_widget_set_sensitive(item, entry.enabled);
    if (!entry.separator) {
      g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), new ItemData{this, entry.id},
                            [](gpointer d, GClosure*) { delete static_cast<ItemData*>(d); }, GConnectFlags(0));
      items[entry.id] = item;
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);

  std::string icon_dir = write_icon(spec, shell.config.identifier);
  AppIndicator* ind =
      icon_dir.empty()
          ? app_indicator_new(shell.config.identifier.c_str(), "applications-games", APP_INDICATOR_CATEGORY_APPLICATION_STATUS)
          : app_indicator_new_with_path(shell.config.identifier.c_str(), "orlu-tray",
                                        APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_dir.c_str());
  if (!ind) return err("failed to create the tray icon");
  indicator = G_OBJECT(ind);
  app_indicator_set_title(ind, spec.tooltip.c_str());
  // The indicator never shows without a menu; with one, its host opens it on a click.
  app_indicator_set_menu(ind, GTK_MENU(menu));
  app_indicator_set_status(ind, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

Outcome Tray::activate(const std::string& id) {
  auto it = items.find(id);
  if (it == items.end()) return err("no tray menu item " + id);
  gtk_menu_item_activate(GTK_MENU_ITEM(it->second));
  return {};
}

}  // namespace orlu::shell::gtk
