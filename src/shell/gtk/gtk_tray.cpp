/*
 * Builds the tray's GTK menu and icon from its spec and keeps one of two icons on show. create()
 * makes the menu first and then starts the status-notifier item, whose bus callbacks later call
 * set_item_held() to drop or raise the XEmbed icon. Clicks arrive at deliver() and menu choices at
 * on_activate(), and both end in the callbacks of the spec. The bus item and the menu handlers
 * keep pointers to the Tray, so it must stay at one address while they exist.
 */
#include "shell/gtk/gtk_tray.hpp"

#include <iostream>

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

// Null when there is no image, a side is zero or the bytes are too few: a 16 by 16 icon needs at
// least 1024. The tray then shows a themed icon.
GdkPixbuf* icon_of(const TraySpec& spec) {
  if (!spec.icon_rgba || spec.icon_width == 0 || spec.icon_height == 0 ||
      spec.icon_rgba->size() < static_cast<size_t>(spec.icon_width) * spec.icon_height * 4)
    return nullptr;
  GBytes* bytes = g_bytes_new(spec.icon_rgba->data(), spec.icon_rgba->size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(spec.icon_width),
                                static_cast<int>(spec.icon_height), static_cast<int>(spec.icon_width * 4));
  // The pixbuf keeps its own reference to the bytes.
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace

Tray::Tray(GtkShell::Impl& shell) : shell(shell) {}

// The item goes first, because its bus callbacks read the icon and the spec and can bring up an
// XEmbed icon.
Tray::~Tray() {
  item.reset();
  xembed.reset();
  if (icon) g_object_unref(icon);
  if (menu) gtk_widget_destroy(menu);
}

Outcome Tray::create(TraySpec s) {
  if (created) return err("the tray icon exists already");
  spec = std::move(s);
  menu = gtk_menu_new();
  if (!menu) return err("failed to create the tray menu");
  g_object_ref_sink(menu);
  for (const auto& entry : spec.menu) {
    GtkWidget* widget =
        entry.separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(entry.label.c_str());
    if (!widget) return err("failed to create tray menu item " + entry.id);
    gtk_widget_set_sensitive(widget, entry.enabled);
    if (!entry.separator) {
      g_signal_connect_data(
          widget, "activate", G_CALLBACK(on_activate), new ItemData{this, entry.id},
          [](gpointer d, GClosure*) { delete static_cast<ItemData*>(d); }, GConnectFlags(0));
      // Separators cannot be looked up. If two entries share an id, both appear in the menu but
      // lookups find the later one.
      items[entry.id] = widget;
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  gtk_widget_show_all(menu);
  icon = icon_of(spec);
  created = true;

  item = std::make_unique<StatusNotifierItem>(*this);
  // Without a session bus there is no watcher to wait for.
  if (!item->start()) {
    // start() failed before it set up its watch, so no callback will ask for the XEmbed icon; it
    // is put up here.
    item.reset();
    set_item_held(false);
  }
  return {};
}

// Sends the widget's own activate signal, so the choice takes the same path through on_activate()
// as a click.
Outcome Tray::activate(const std::string& id) {
  auto it = items.find(id);
  if (it == items.end()) return err("no tray menu item " + id);
  gtk_menu_item_activate(GTK_MENU_ITEM(it->second));
  return {};
}

// Repeated calls with the same value change nothing; an XEmbed icon already standing is kept.
void Tray::set_item_held(bool held) {
  // One icon at a time: a desktop whose panel hosts both kinds shows the item only.
  if (held)
    xembed.reset();
  else if (!xembed)
    xembed = std::make_unique<XEmbedIcon>(*this);
}

void Tray::deliver(TrayEventKind kind, MouseButton button, ButtonState state) const {
  if (spec.on_tray) spec.on_tray(TrayEvent{kind, button, state});
}

void Tray::popup_menu(const GdkEvent* trigger, int x, int y) {
  if (!menu) return;
  if (trigger) {
    gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
    return;
  }
  // A host's request over the bus comes without an event of ours; the menu takes its grab
  // from a press made up at the point the host gave.
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* root = gdk_get_default_root_window();
  if (!display || !root) return;
  GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
  // gdk_event_free() releases the event's window, so the event needs a reference of its own.
  press->button.window = GDK_WINDOW(g_object_ref(root));
  press->button.send_event = TRUE;
  press->button.time = GDK_CURRENT_TIME;
  // The event's window is the root window, so window and root coordinates are the same.
  press->button.x = press->button.x_root = x;
  press->button.y = press->button.y_root = y;
  press->button.button = GDK_BUTTON_SECONDARY;
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) gdk_event_set_device(press, gdk_seat_get_pointer(seat));
  GdkRectangle at{x, y, 1, 1};
  // Matching north-west corners on a 1 by 1 rectangle put the menu's top left corner at the given
  // point.
  gtk_menu_popup_at_rect(GTK_MENU(menu), root, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, press);
  gdk_event_free(press);
}

bool Tray::menu_shown() const { return menu && gtk_widget_get_mapped(menu); }

// An item that has started but is not yet accepted does not count; the answer is then XEmbed or
// None.
TrayProtocol Tray::protocol() const {
  if (item && item->held()) return TrayProtocol::StatusNotifier;
  if (xembed) return TrayProtocol::XEmbed;
  return TrayProtocol::None;
}

std::optional<ScreenRect> Tray::icon_area() const {
  if (!xembed) return std::nullopt;
  return xembed->area();
}

std::optional<ScreenRect> Tray::menu_item_area(const std::string& id) const {
  auto it = items.find(id);
  if (!menu_shown() || it == items.end()) return std::nullopt;
  GtkWidget* widget = it->second;
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return std::nullopt;
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  int ox = 0, oy = 0;
  gdk_window_get_origin(window, &ox, &oy);
  // The allocation is relative to the widget's window: origin 100, 200 and allocation 0, 26 give
  // 100, 226.
  return ScreenRect{ox + a.x, oy + a.y, a.width, a.height};
}

}  // namespace orlu::shell::gtk
