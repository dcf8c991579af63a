// The tray as desktops meet it: a status-notifier watcher on the session bus that takes the
// item, calls it and opens its menu the way a panel does, and an XEmbed tray host clicked
// with the real pointer where no watcher runs.
#include <gio/gio.h>

#include <csignal>

#include "shell_x11/harness.hpp"

namespace orlu::x11test {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kItem = "org.kde.StatusNotifierItem";

// GDBus checks incoming calls against this description before it passes them on, so on_call sees
// just these two methods, each with one string, and on_property just these three names.
constexpr const char* kWatcherXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)xml";

// A panel's watcher on its own bus connection, served from the test thread. Calls to the
// item are made as the panel's host makes them.
class StandInWatcher {
 public:
  // GDBus delivers callbacks to the context that is the thread's default at the time of
  // registration. The private context is therefore pushed before the object and the name are
  // registered and popped afterwards, and the callbacks run only while serve_until or serve_for
  // iterates it.
  StandInWatcher() {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    GError* error = nullptr;
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    // Opens a connection of its own instead of the process's shared one, so the watcher and the
    // tray item meet as two separate bus clients. The message-bus flag makes GDBus register the
    // connection with the bus and obtain a unique name.
    bus_ = address ? g_dbus_connection_new_for_address_sync(
                         address,
                         GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                         nullptr, nullptr, &error)
                   : nullptr;
    if (bus_) {
      node_ = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
      static const GDBusInterfaceVTable vtable = {on_call, on_property, nullptr, {}};
      object_ = g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", node_->interfaces[0], &vtable, this,
                                                  nullptr, nullptr);
      // Without queueing, the claim fails at once if another program owns the name, rather than
      // taking effect later in the middle of a test.
      own_ = g_bus_own_name_on_connection(
          bus_, kWatcher, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
          [](GDBusConnection*, const gchar*, gpointer self) { static_cast<StandInWatcher*>(self)->owned = true; },
          nullptr, this, nullptr);
    } else {
      failure = error ? error->message : "no session bus address";
    }
    if (error) g_error_free(error);
    g_main_context_pop_thread_default(context_);
  }

  // The name and the object are released while the connection is still open. The short serving at
  // the end runs what the teardown left pending on the private context before that context is
  // released.
  ~StandInWatcher() {
    if (own_) g_bus_unown_name(own_);
    if (object_) g_dbus_connection_unregister_object(bus_, object_);
    if (bus_) {
      g_dbus_connection_close_sync(bus_, nullptr, nullptr);
      g_object_unref(bus_);
    }
    if (node_) g_dbus_node_info_unref(node_);
    serve_for(50);
    g_main_context_unref(context_);
  }

  // Serves the bus until `condition` holds or the time is up.
  bool serve_until(const std::function<bool()>& condition, int timeout_ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
      while (g_main_context_iteration(context_, FALSE)) {}
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
  }
  void serve_for(int ms) {
    serve_until([] { return false; }, ms);
  }

  // A call to the registered item, answered or failed.
  GVariant* call(const char* path, const char* interface, const char* method, GVariant* args) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus_, items.empty() ? "" : items[0].c_str(), path, interface, method,
                                                  args, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    EXPECT_NE(reply, nullptr) << method << ": " << (error ? error->message : "");
    if (error) g_error_free(error);
    return reply;
  }
  void call_item(const char* method, GVariant* args) {
    if (GVariant* r = call("/StatusNotifierItem", kItem, method, args)) g_variant_unref(r);
  }
  // The standard Get method wraps its value in a variant inside a tuple. This unpacks both layers
  // and hands the caller a reference to release, or null when the call failed.
  GVariant* item_property(const char* name) {
    GVariant* reply =
        call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kItem, name));
    if (!reply) return nullptr;
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    g_variant_unref(reply);
    return boxed;
  }
  std::string string_property(const char* name) {
    GVariant* v = item_property(name);
    if (!v) return {};
    // Strings and object paths come back as they are, such as "/MenuBar" for Menu. Other types are
    // printed in GVariant's text form, so a boolean reads "true" or "false".
    std::string out =
        g_variant_is_of_type(v, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(v, G_VARIANT_TYPE_OBJECT_PATH)
            ? g_variant_get_string(v, nullptr)
            : g_variant_print(v, FALSE);
    g_variant_unref(v);
    return out;
  }

  // Empty when the connection was made. Tests check it first, because calls to the item need that
  // connection.
  std::string failure;
  bool owned = false;
  std::vector<std::string> items;  // as registered

 private:
  static void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                      GVariant* args, GDBusMethodInvocation* invocation, gpointer self) {
    auto* w = static_cast<StandInWatcher*>(self);
    if (std::string(method) == "RegisterStatusNotifierItem") {
      const gchar* service = nullptr;
      g_variant_get(args, "(&s)", &service);
      // A service given by name is reached by that name; a path alone means the sender.
      w->items.push_back(service[0] == '/' ? sender : service);
    }
    // Both declared methods return nothing, so an empty reply suits either one; a host
    // registration is answered without being stored.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                               gpointer self) {
    auto* w = static_cast<StandInWatcher*>(self);
    std::string n = name;
    if (n == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    if (n == "ProtocolVersion") return g_variant_new_int32(0);
    // The one declared name left here is the item list, which is built afresh from `items` at each
    // read.
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
    for (const auto& i : w->items) g_variant_builder_add(&b, "s", i.c_str());
    return g_variant_builder_end(&b);
  }

  GMainContext* context_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  guint object_ = 0, own_ = 0;
};

// A property the menu does not send stays an empty string, so a separator can have a type and no
// label.
struct MenuEntry {
  int32_t id = 0;
  std::string label;
  std::string type;
};

// The first level of the exported menu, as a host lays it out.
std::vector<MenuEntry> menu_layout(StandInWatcher& watcher) {
  std::vector<MenuEntry> out;
  // Asks for the children of the root, id 0, with no depth limit (-1) and an empty name list,
  // which requests all properties.
  GVariant* reply = watcher.call("/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                 g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  if (!reply) return out;
  guint32 revision = 0;
  GVariant* layout = nullptr;
  g_variant_get(reply, "(u@(ia{sv}av))", &revision, &layout);
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    // Children arrive as an array of variants, so each one is unboxed before its id and properties
    // can be read.
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    MenuEntry e;
    GVariant* props = nullptr;
    g_variant_get(child, "(i@a{sv}av)", &e.id, &props, nullptr);
    // The "&s" lookups borrow text owned by `props`, so it is copied into the entry before `props`
    // is released.
    const gchar* s = nullptr;
    if (g_variant_lookup(props, "label", "&s", &s)) e.label = s;
    if (g_variant_lookup(props, "type", "&s", &s)) e.type = s;
    out.push_back(e);
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(reply);
  return out;
}

class Tray : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (h.shell.tray_protocol() != shell::TrayProtocol::XEmbed)
      GTEST_SKIP() << "a status-notifier watcher of the session already holds the tray";
  }
  // A failed query counts as not visible.
  bool main_visible() {
    auto v = h.shell.window("main")->is_visible();
    return v && *v;
  }
  // Waits until the X server no longer shows the window, so that a later wait for it to be
  // viewable cannot succeed on the old state.
  void hide_main() {
    ASSERT_TRUE(h.shell.window("main")->hide());
    ASSERT_TRUE(wait_until([] { return !geometry(xid_of("main")).viewable; }));
  }
  // Buttons use X numbering: 1 is left, 3 is right. Moving and clicking go in one command, so the
  // click follows the move directly.
  void click(int x, int y, int button) {
    sh("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " + std::to_string(button));
  }
};

TEST_F(Tray, StatusNotifierItemWhileAWatcherRuns) {
  hide_main();
  StandInWatcher watcher;
  ASSERT_TRUE(watcher.failure.empty()) << watcher.failure;
  // Both sides must agree: the watcher has recorded exactly one item, and the shell has switched
  // away from XEmbed.
  ASSERT_TRUE(watcher.serve_until([&] {
    return watcher.items.size() == 1 && h.shell.tray_protocol() == shell::TrayProtocol::StatusNotifier;
  })) << "the item did not register";
  EXPECT_EQ(watcher.items[0], h.shell.tray_bus_name());

  // What the panel shows: the program's icon, its name, and a menu it draws itself.
  EXPECT_EQ(watcher.string_property("Title"), "ORLU");
  EXPECT_EQ(watcher.string_property("Status"), "Active");
  EXPECT_EQ(watcher.string_property("Category"), "ApplicationStatus");
  EXPECT_EQ(watcher.string_property("Menu"), "/MenuBar");
  EXPECT_EQ(watcher.string_property("ItemIsMenu"), "false") << "a left click would open the menu";
  if (GVariant* tip = watcher.item_property("ToolTip")) {
    const gchar* title = nullptr;
    // The null arguments skip the icon name, the pixmap list and the description. The title is
    // borrowed from `tip`, so it is compared before `tip` is released.
    g_variant_get(tip, "(&s@a(iiay)&s&s)", nullptr, nullptr, &title, nullptr);
    EXPECT_STREQ(title, "ORLU");
    g_variant_unref(tip);
  }
  if (GVariant* pixmaps = watcher.item_property("IconPixmap")) {
    ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
    gint32 w = 0, hgt = 0;
    GVariant* bytes = nullptr;
    g_variant_get_child(pixmaps, 0, "(ii@ay)", &w, &hgt, &bytes);
    EXPECT_EQ(std::make_pair(w, hgt), std::make_pair(32, 32));
    // Four bytes for each pixel: 32 * 32 * 4 = 4096.
    EXPECT_EQ(g_variant_n_children(bytes), 32u * 32u * 4u);
    g_variant_unref(bytes);
    g_variant_unref(pixmaps);
  }

  // A left click: the main window comes back and takes focus.
  watcher.call_item("Activate", g_variant_new("(ii)", 1900, 10));
  EXPECT_TRUE(wait_until([] { return geometry(xid_of("main")).viewable; }));
  EXPECT_TRUE(wait_until([] { return active_window() == xid_of("main"); })) << active_window();
  // The middle button does nothing here.
  hide_main();
  watcher.call_item("SecondaryActivate", g_variant_new("(ii)", 1900, 10));
  EXPECT_FALSE(main_visible());

  // The host opens the menu and clicks its items.
  GVariant* shown = watcher.call("/MenuBar", "com.canonical.dbusmenu", "AboutToShow", g_variant_new("(i)", 0));
  if (shown) g_variant_unref(shown);
  auto entries = menu_layout(watcher);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].label, "เปิด/ปิด โอเวอร์เลย์");
  EXPECT_EQ(entries[1].label, "เปิดหน้าต่างหลัก");
  EXPECT_EQ(entries[2].type, "separator");
  EXPECT_EQ(entries[3].label, "ออกจากโปรแกรม");
  // Sends the event a host sends for a chosen entry, with its id, the event name, unused data and
  // a zero timestamp. The ids come from the layout just read, not from fixed numbers.
  auto click_item = [&](const MenuEntry& e) {
    if (GVariant* r = watcher.call("/MenuBar", "com.canonical.dbusmenu", "Event",
                                   g_variant_new("(isvu)", e.id, "clicked", g_variant_new_int32(0), 0u)))
      g_variant_unref(r);
  };
  click_item(entries[0]);
  EXPECT_TRUE(wait_until([] { return geometry(xid_of("overlay")).viewable; }));
  // The same entry shows the overlay on the first click and hides it on the second.
  click_item(entries[0]);
  EXPECT_TRUE(wait_until([] { return !geometry(xid_of("overlay")).viewable; }));
  click_item(entries[1]);
  EXPECT_TRUE(wait_until([] { return geometry(xid_of("main")).viewable; }));

  // A host that cannot draw the menu asks the item to show its own.
  watcher.call_item("ContextMenu", g_variant_new("(ii)", 1800, 40));
  EXPECT_TRUE(wait_until([&] { return h.shell.tray_menu_shown(); }));
  sh("xdotool key Escape");
  EXPECT_TRUE(wait_until([&] { return !h.shell.tray_menu_shown(); }));
}

TEST_F(Tray, XEmbedIconUnderATrayHostTakesRealClicks) {
  std::string pid =
      sh("trayer --edge top --align right --widthtype request --height 32 --SetDockType true "
         "--expand false >/dev/null 2>&1 & echo $!");
  ASSERT_FALSE(pid.empty());
  // Ends the tray host however the test is left, including by a failed ASSERT, which returns
  // early. The pid is cut at the newline that echo adds.
  struct Stop {
    std::string pid;
    ~Stop() { sh("kill " + pid + " 2>/dev/null"); }
  } stop{pid.substr(0, pid.find('\n'))};

  // The host places its window after it took the icon: wait until the icon stays put.
  std::optional<shell::ScreenRect> icon, before;
  // The icon counts as settled when two readings 200 ms apart give the same position and the width
  // is above zero. The first round has no earlier reading, so at least two are needed.
  ASSERT_TRUE(wait_until(
      [&] {
        before = icon;
        icon = h.shell.tray_icon_area();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return icon && icon->width > 0 && before && before->x == icon->x && before->y == icon->y;
      },
      10000))
      << "the icon did not dock";
  // Aims at the middle of the icon: one at x 100 that is 24 wide is clicked at x 112.
  int cx = icon->x + icon->width / 2, cy = icon->y + icon->height / 2;

  // A left click shows the main window and opens no menu.
  hide_main();
  click(cx, cy, 1);
  EXPECT_TRUE(wait_until([] { return geometry(xid_of("main")).viewable; }));
  EXPECT_TRUE(wait_until([] { return active_window() == xid_of("main"); })) << active_window();
  EXPECT_FALSE(h.shell.tray_menu_shown());

  // A right click opens the menu and leaves the main window alone; an item is clicked in it.
  hide_main();
  click(cx, cy, 3);
  ASSERT_TRUE(wait_until([&] { return h.shell.tray_menu_shown(); }));
  EXPECT_FALSE(main_visible());
  // The item's screen area is known only while the menu is open, so it is asked for after the wait
  // above and then clicked like the icon.
  auto toggle = h.shell.tray_menu_item_area("toggle");
  ASSERT_TRUE(toggle);
  click(toggle->x + toggle->width / 2, toggle->y + toggle->height / 2, 1);
  EXPECT_TRUE(wait_until([] { return geometry(xid_of("overlay")).viewable; }));
  EXPECT_TRUE(wait_until([&] { return !h.shell.tray_menu_shown(); }));
  EXPECT_FALSE(main_visible());

  // One icon at a time: a watcher that appears takes the tray, and the host's icon returns
  // when it goes.
  {
    // The inner scope sets the watcher's lifetime: its destructor gives up the bus name at the
    // closing brace, and the checks after it rely on that. The tray host keeps running throughout,
    // so the icon has a place to return to.
    StandInWatcher watcher;
    ASSERT_TRUE(watcher.serve_until([&] { return h.shell.tray_protocol() == shell::TrayProtocol::StatusNotifier; }));
    EXPECT_FALSE(h.shell.tray_icon_area());
  }
  EXPECT_TRUE(wait_until([&] { return h.shell.tray_protocol() == shell::TrayProtocol::XEmbed; }));
  // Docking again takes the host some time after the protocol has changed, so the icon is awaited
  // separately and for longer.
  EXPECT_TRUE(wait_until([&] { return h.shell.tray_icon_area().has_value(); }, 10000));
}

}  // namespace
}  // namespace orlu::x11test
