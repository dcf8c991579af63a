// The tray icon as a status-notifier item: an object on the session bus that the panel's
// watcher learns of and its host shows. A left click reaches us as Activate, the middle
// button as SecondaryActivate; the host shows the menu itself from the menu exported over
// the bus, and asks with ContextMenu only when it cannot.
#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <iostream>

#include "shell/gtk/gtk_tray.hpp"

namespace orlu::shell::gtk {

namespace {

// The name serves twice: start() watches it on the bus, and try_register() uses it both as the
// destination and as the interface of the call.
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// The registration passes only the item's bus name, so the host looks for the object at this
// conventional path. The menu's path is announced through the Menu property.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";

// GDBus answers from this description and turns away properties it does not declare. A new
// property therefore needs an entry here and a branch in property() whose value has exactly the
// declared type.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Parsed on the first call and kept for the rest of the process, since the returned interface
// points into the node. Null means the XML did not parse, and start() then gives up.
GDBusInterfaceInfo* item_interface() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  return node ? node->interfaces[0] : nullptr;
}

// The icon in the item's pixel format: ARGB, 32 bits a pixel in network byte order.
GVariant* pixmaps(GdkPixbuf* icon) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  // Only 8-bit RGBA can be repacked below. Null or another layout yields an empty array, which is
  // still a valid a(iiay).
  if (icon && gdk_pixbuf_get_n_channels(icon) == 4 && gdk_pixbuf_get_bits_per_sample(icon) == 8) {
    int w = gdk_pixbuf_get_width(icon), h = gdk_pixbuf_get_height(icon), stride = gdk_pixbuf_get_rowstride(icon);
    const guint8* src = gdk_pixbuf_read_pixels(icon);
    // Rows are packed without padding: a 32 by 32 icon takes 32 * 32 * 4 = 4096 bytes. The cast
    // comes first so that the product is computed as size_t.
    std::string argb(static_cast<size_t>(w) * h * 4, '\0');
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Source rows may be padded, so they are stepped by the stride, while the target uses the
        // width alone.
        const guint8* p = src + y * stride + x * 4;
        char* d = &argb[(static_cast<size_t>(y) * w + x) * 4];
        // Alpha moves to the front and the colours keep their order: R 10, G 20, B 30, A 255 is
        // written as 255, 10, 20, 30. Writing single bytes gives network order on any host.
        d[0] = static_cast<char>(p[3]);
        d[1] = static_cast<char>(p[0]);
        d[2] = static_cast<char>(p[1]);
        d[3] = static_cast<char>(p[2]);
      }
    // The array copies the bytes, so argb may go out of scope. The @ in the format takes this
    // finished value as it is, along with its floating reference.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&list, "(ii@ay)", w, h, bytes);
  }
  return g_variant_builder_end(&list);
}

// `self` is the item given at registration. The value comes back floating and GDBus takes it over.
GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                       gpointer self) {
  return static_cast<StatusNotifierItem*>(self)->property(name);
}

// Every declared method returns nothing, so one empty reply serves them all, including Scroll,
// which method() ignores. The reply goes out after the tray's handler has run, so a slow handler
// keeps the host waiting.
void call_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant* parameters,
                 GDBusMethodInvocation* invocation, gpointer self) {
  static_cast<StatusNotifierItem*>(self)->method(name, parameters);
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// There is no setter because the XML declares each property as read only.
const GDBusInterfaceVTable kVtable = {call_method, get_property, nullptr, {}};

// Calls the same on_menu callback with the same id as the GTK menu does, so the program cannot
// tell which menu was used. The pair belongs to the signal connection and is freed with it.
void on_menu_item(DbusmenuMenuitem*, guint, gpointer data) {
  auto* pair = static_cast<std::pair<Tray*, std::string>*>(data);
  if (pair->first->spec.on_menu) pair->first->spec.on_menu(pair->second);
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(Tray& tray) : tray_(tray) {}

// Also runs on an item whose start() stopped halfway, so each step checks that its id or pointer
// was set. Cancelling makes a registration still under way finish as cancelled, and its callback
// then leaves the freed item alone. The connection is released last because unregistering the
// object needs it.
StatusNotifierItem::~StatusNotifierItem() {
  if (cancel_) {
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
  }
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (own_id_) g_bus_unown_name(own_id_);
  if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
  if (menu_server_) g_object_unref(menu_server_);
  if (menu_root_) g_object_unref(menu_root_);
  if (bus_) g_object_unref(bus_);
}

// Exports the object and its menu before asking for the bus name, so a host that learns of the
// name finds both in place. Success means only that the requests are under way; whether a panel
// takes the item is reported later through set_item_held().
bool StatusNotifierItem::start() {
  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus_) {
    if (error) g_error_free(error);
    return false;
  }
  GDBusInterfaceInfo* info = item_interface();
  if (!info) return false;
  // The connection keeps `this` as a bare pointer for the property and method callbacks, so the
  // object must be unregistered before the item is freed.
  object_id_ = g_dbus_connection_register_object(bus_, kItemPath, info, &kVtable, this, nullptr, &error);
  if (!object_id_) {
    std::cerr << "[tray] cannot export the status-notifier item: " << (error ? error->message : "unknown error")
              << '\n';
    if (error) g_error_free(error);
    return false;
  }

  // The menu as the host reads it: the same entries as the GTK menu, in the same order.
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  for (const auto& entry : tray_.spec.menu) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new();
    // A separator has only its type: no label, and no handler to activate.
    if (entry.separator) {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
    } else {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.label.c_str());
      dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, entry.enabled);
      // The handler gets its own copy of the id, and the closure's notifier deletes the pair when
      // the menu item drops the connection.
      g_signal_connect_data(
          item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_menu_item),
          new std::pair<Tray*, std::string>(&tray_, entry.id),
          [](gpointer d, GClosure*) { delete static_cast<std::pair<Tray*, std::string>*>(d); }, GConnectFlags(0));
    }
    // The root holds its own reference to the child, so the local one is dropped right after.
    dbusmenu_menuitem_child_append(root, item);
    g_object_unref(item);
  }
  DbusmenuServer* server = dbusmenu_server_new(kMenuPath);
  dbusmenu_server_set_root(server, root);
  menu_root_ = G_OBJECT(root);
  menu_server_ = G_OBJECT(server);

  cancel_ = g_cancellable_new();
  // The process id keeps two running programs apart: process 4242 asks for
  // org.kde.StatusNotifierItem-4242-1.
  name_ = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
  // Without queueing, a name that is already taken fails at once: the second handler logs it,
  // owned_ stays false and the item is not registered.
  own_id_ = g_bus_own_name_on_connection(
      bus_, name_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      [](GDBusConnection*, const gchar*, gpointer self) { static_cast<StatusNotifierItem*>(self)->on_name_owned(); },
      [](GDBusConnection*, const gchar* name, gpointer) {
        std::cerr << "[tray] the bus name " << name << " is not ours\n";
      },
      this, nullptr);
  // The watch reports the current state once even if nothing changes. Where no watcher runs, that
  // first report is what brings up the XEmbed icon.
  watch_id_ = g_bus_watch_name_on_connection(
      bus_, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        static_cast<StatusNotifierItem*>(self)->on_watcher(true);
      },
      [](GDBusConnection*, const gchar*, gpointer self) { static_cast<StatusNotifierItem*>(self)->on_watcher(false); },
      this, nullptr);
  return true;
}

// The name and the watcher may arrive in either order. Both handlers call try_register(), and the
// one that comes second gets through.
void StatusNotifierItem::on_name_owned() {
  owned_ = true;
  try_register();
}

// A watcher that has restarted knows nothing of earlier items, so each appearance registers again.
// When it vanishes, the tray falls back to the XEmbed icon at once.
void StatusNotifierItem::on_watcher(bool present) {
  watcher_ = present;
  if (present) {
    try_register();
  } else {
    held_ = false;
    tray_.set_item_held(false);
  }
}

void StatusNotifierItem::try_register() {
  if (!owned_ || !watcher_) return;
  // Asynchronous, so a slow panel does not block the GTK thread; after 10000 ms the call fails and
  // counts as a refusal.
  g_dbus_connection_call(
      bus_, kWatcher, kWatcherPath, kWatcher, "RegisterStatusNotifierItem", g_variant_new("(s)", name_.c_str()),
      nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, cancel_,
      [](GObject* source, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        // This check must come before `self` is used, because a cancelled call means the item has
        // been destroyed.
        if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
          g_error_free(error);
          return;  // the item is gone
        }
        auto* item = static_cast<StatusNotifierItem*>(self);
        if (reply) {
          g_variant_unref(reply);
          item->on_registered(true, {});
        } else {
          item->on_registered(false, error ? error->message : "unknown error");
          if (error) g_error_free(error);
        }
      },
      this);
}

void StatusNotifierItem::on_registered(bool ok, const std::string& error) {
  // A watcher that went away while the call was under way leaves the XEmbed icon standing.
  if (!watcher_) return;
  if (!ok) std::cerr << "[tray] the status-notifier watcher refused the item: " << error << '\n';
  // After a refusal the item stays exported and the watch goes on, so the next watcher to appear
  // is asked again.
  held_ = ok;
  tray_.set_item_held(ok);
}

// Each call builds a new floating value from the tray's current state.
GVariant* StatusNotifierItem::property(const char* name) const {
  const std::string n = name;
  const TraySpec& spec = tray_.spec;
  if (n == "Category") return g_variant_new_string("ApplicationStatus");
  if (n == "Id") return g_variant_new_string(tray_.shell.config.identifier.c_str());
  if (n == "Title") return g_variant_new_string(spec.tooltip.c_str());
  if (n == "Status") return g_variant_new_string("Active");
  if (n == "WindowId") return g_variant_new_int32(0);
  // With an icon of its own the item leaves the name empty, so that hosts use IconPixmap;
  // otherwise a themed icon stands in.
  if (n == "IconName") return g_variant_new_string(tray_.icon ? "" : "applications-games");
  if (n == "IconPixmap") return pixmaps(tray_.icon);
  if (n == "OverlayIconPixmap" || n == "AttentionIconPixmap") return pixmaps(nullptr);
  // The fields are icon name, icon pixmaps, title and text; the configured tooltip goes into the
  // title.
  if (n == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", pixmaps(nullptr), spec.tooltip.c_str(), "");
  // True asks the host to open the menu on a left click instead of sending Activate.
  if (n == "ItemIsMenu") return g_variant_new_boolean(spec.menu_on_left_click);
  if (n == "Menu") return g_variant_new_object_path(kMenuPath);
  return g_variant_new_string("");  // the theme path and the overlay and attention names
}

// A host reports a finished click without separate press and release, so each one is delivered as
// a button that has come up. Unhandled names, such as Scroll, do nothing.
void StatusNotifierItem::method(const char* name, GVariant* parameters) {
  const std::string n = name;
  if (n == "Activate") {
    tray_.deliver(TrayEventKind::Click, MouseButton::Left, ButtonState::Up);
  } else if (n == "SecondaryActivate") {
    tray_.deliver(TrayEventKind::Click, MouseButton::Middle, ButtonState::Up);
  } else if (n == "ContextMenu") {
    gint32 x = 0, y = 0;
    g_variant_get(parameters, "(ii)", &x, &y);
    tray_.deliver(TrayEventKind::Click, MouseButton::Right, ButtonState::Up);
    // No GDK event comes with a bus call, so the menu is placed at the host's coordinates.
    tray_.popup_menu(nullptr, x, y);
  }
}

}  // namespace orlu::shell::gtk
