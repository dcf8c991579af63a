#pragma once
// The tray icon with its menu. Where a status-notifier watcher runs on the session bus (the
// panels of most desktops), the icon is a status-notifier item with its menu exported over
// the bus; where none runs, or none takes the item, it is an XEmbed system-tray icon. The
// item follows the watcher: it comes back when a panel restarts, and the XEmbed icon stands
// in while no watcher is there.
#include <map>
#include <memory>

#include "shell/gtk/gtk_internal.hpp"

namespace orlu::shell::gtk {

class StatusNotifierItem;
class XEmbedIcon;

struct Tray {
  explicit Tray(GtkShell::Impl& shell);
  ~Tray();

  // GTK thread, all of it.
  Outcome create(TraySpec spec);
  Outcome activate(const std::string& id);

  // The GTK menu, for the XEmbed icon and for hosts that ask the item to show its own menu.
  // `trigger` is the button press that asked for it; without one (a request over the bus)
  // the menu opens at the given screen point.
  void popup_menu(const GdkEvent* trigger, int x, int y);
  bool menu_shown() const;
  // The item tells whether a status-notifier host holds it now; while none does, the
  // XEmbed icon is shown.
  void set_item_held(bool held);
  void deliver(TrayEventKind kind, MouseButton button, ButtonState state) const;

  TrayProtocol protocol() const;
  std::optional<ScreenRect> icon_area() const;
  std::optional<ScreenRect> menu_item_area(const std::string& id) const;

  GtkShell::Impl& shell;
  TraySpec spec;
  GtkWidget* menu = nullptr;
  std::map<std::string, GtkWidget*> items;
  GdkPixbuf* icon = nullptr;  // the configured icon, or null for the theme's
  std::unique_ptr<StatusNotifierItem> item;
  std::unique_ptr<XEmbedIcon> xembed;
  bool created = false;
};

// The status-notifier item and its exported menu (gtk_sni.cpp).
class StatusNotifierItem {
 public:
  explicit StatusNotifierItem(Tray& tray);
  ~StatusNotifierItem();
  // false: no session bus; the tray then stays with the XEmbed icon.
  bool start();
  bool held() const { return held_; }
  // The item's bus name, once it is owned.
  const std::string& bus_name() const { return name_; }

  // Bus callbacks.
  void on_name_owned();
  void on_watcher(bool present);
  void on_registered(bool ok, const std::string& error);
  GVariant* property(const char* name) const;
  void method(const char* name, GVariant* parameters);

 private:
  void try_register();

  Tray& tray_;
  GDBusConnection* bus_ = nullptr;
  GCancellable* cancel_ = nullptr;
  guint object_id_ = 0, own_id_ = 0, watch_id_ = 0;
  bool owned_ = false, watcher_ = false, held_ = false;
  std::string name_;
  GObject* menu_server_ = nullptr;  // DbusmenuServer
  GObject* menu_root_ = nullptr;    // DbusmenuMenuitem
};

// The XEmbed system-tray icon (gtk_xembed.cpp). Exists only while it is shown.
class XEmbedIcon {
 public:
  explicit XEmbedIcon(Tray& tray);
  ~XEmbedIcon();
  // Where a tray host docked it; none while no host holds it.
  std::optional<ScreenRect> area() const;

 private:
  GObject* icon_ = nullptr;  // GtkStatusIcon
};

}  // namespace orlu::shell::gtk
