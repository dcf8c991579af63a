/*
 * Creates one configured window with its webview and carries out what the program asks of it.
 * Public operations pass their work through on_main() to the shell's queue, while the methods
 * ending in _now touch GTK directly and belong on its thread. The signal handlers receive the
 * object as user data and feed its state: the last button press, the closed flag and the window
 * and view pointers. Once the GTK window is destroyed those pointers are null, so work that
 * arrives later must check alive() or the pointers first.
 */
#include "shell/gtk/gtk_window.hpp"

#include <cmath>
#include <iostream>

#include "config/permissions.hpp"
#include "shell/gtk/gtk_x11.hpp"

namespace orlu::shell::gtk {

namespace {

// GDK measures in logical pixels, while Monitor holds device pixels. At scale 2, a monitor of 1920
// by 1080 at x 1920 becomes 3840 by 2160 at x 3840.
Monitor monitor_of(GdkMonitor* m) {
  GdkRectangle r;
  gdk_monitor_get_geometry(m, &r);
  int scale = gdk_monitor_get_scale_factor(m);
  return Monitor{{r.x * scale, r.y * scale},
                 {static_cast<uint32_t>(r.width * scale), static_cast<uint32_t>(r.height * scale)},
                 static_cast<double>(scale)};
}

}  // namespace

GtkShellWindow::GtkShellWindow(GtkShell::Impl& shell, const config::WindowConfig& def) : shell_(shell), def_(def) {}

GtkShellWindow::~GtkShellWindow() = default;

// Work may be queued while the window still stands and run after it has gone, so operations check
// this inside the queued work, not before it.
Outcome GtkShellWindow::alive() const {
  if (closed_ || !window_) return err("window " + def_.label + " is closed");
  return {};
}

template <class T>
Result<T> GtkShellWindow::on_main(std::function<Result<T>()> work) {
  // The error passed beside the work is the answer for a loop that is not running.
  return shell_.queue.call<Result<T>>(std::move(work), err("the window event loop is not running"));
}

Outcome GtkShellWindow::on_main(std::function<Outcome()> work) {
  return shell_.queue.call<Outcome>(std::move(work), err("the window event loop is not running"));
}

// At least 1, also without a window, because callers divide by it.
int GtkShellWindow::scale_now() const {
  return window_ ? std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))) : 1;
}

// `width` and `height` are logical pixels and matter only for a window that cannot be resized.
void GtkShellWindow::apply_size_hints_now(int width, int height) {
  GdkGeometry g{};
  int mask = 0;
  // One configured minimum is enough to set the hint; the other side then gets 0, which does not
  // restrict it.
  if (def_.min_width || def_.min_height) {
    g.min_width = static_cast<int>(def_.min_width.value_or(0));
    g.min_height = static_cast<int>(def_.min_height.value_or(0));
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (!def_.resizable) {
    // Fixed at the size the host gives it: the window manager offers no resize handles.
    g.min_width = g.max_width = width;
    g.min_height = g.max_height = height;
    // The fixed size replaces a configured minimum, since both limits now equal the given size.
    mask |= GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  }
  if (mask) gtk_window_set_geometry_hints(window_, nullptr, &g, static_cast<GdkWindowHints>(mask));
}

// The order matters: the visual has to be chosen before the window is realized, and the label
// script and the bridge have to be on the content manager before the page loads.
Outcome GtkShellWindow::create_now() {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWidget* w = GTK_WIDGET(window_);
  gtk_window_set_title(window_, def_.title.c_str());
  gtk_window_set_decorated(window_, def_.decorations);
  // The configured sizes are fractional and are rounded to the nearest pixel: 799.5 becomes 800.
  int width = static_cast<int>(std::lround(def_.width)), height = static_cast<int>(std::lround(def_.height));
  gtk_window_set_default_size(window_, width, height);
  apply_size_hints_now(width, height);
  if (def_.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  if (def_.always_on_top) gtk_window_set_keep_above(window_, TRUE);
  if (def_.skip_taskbar) {
    gtk_window_set_skip_taskbar_hint(window_, TRUE);
    gtk_window_set_skip_pager_hint(window_, TRUE);
  }
  if (!def_.focus) gtk_window_set_focus_on_map(window_, FALSE);
  if (def_.transparent) {
    // Only a visual with an alpha channel can show what lies behind the window; without one the
    // default visual stays.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(w))) gtk_widget_set_visual(w, rgba);
    gtk_widget_set_app_paintable(w, TRUE);
  }

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The label is written as a JSON string, so quotes in it cannot break the script. For the label
  // main the page gets window.__ORLU_WINDOW__ = "main";
  std::string label_script = "window.__ORLU_WINDOW__ = " + to_js(Json(def_.label)) + ";";
  // Injected at document start, so the label is set before the page's own scripts run, and only in
  // the top frame.
  WebKitUserScript* script = webkit_user_script_new(label_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  connect_bridge(shell_, *this, manager);
  // Both pages come from one origin and trust each other: one web process serves them.
  if (shell_.first_view) {
    // A related view takes its web context from the view it is related to, so only the first view
    // is given shell_.context.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", shell_.first_view, "settings",
                                         def_.transparent ? shell_.transparent_settings : shell_.settings,
                                         "user-content-manager", manager, nullptr));
  } else {
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell_.context, "settings",
                                         def_.transparent ? shell_.transparent_settings : shell_.settings,
                                         "user-content-manager", manager, nullptr));
    shell_.first_view = view_;
  }
  // The view holds its own reference to the manager.
  g_object_unref(manager);
  if (def_.transparent) {
    // The webview paints an opaque background by default, which would cover the transparent
    // window.
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  // The handlers hold `this` as a bare pointer, so this object must outlive the widgets.
  g_signal_connect(w, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(w, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(w, "map-event", G_CALLBACK(on_map), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  // Creates the native window without showing it, so that a window configured as hidden can
  // already answer for its position.
  gtk_widget_realize(w);

  // Leading slashes go because one is added when joining: /index.html and index.html load the same
  // page, and an empty url loads the root of the origin.
  std::string path = def_.url;
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  webkit_web_view_load_uri(view_, (std::string(config::kAppOrigin) + "/" + path).c_str());

  // A window configured as hidden has still begun loading its page and waits for show().
  if (def_.visible) {
    if (def_.transparent) shell_.composite_transparent_views();
    gtk_widget_show(w);
    if (def_.focus) gtk_window_present(window_);
  }
  return {};
}

// Empty when the view is gone or has no address yet.
std::string GtkShellWindow::page_uri_now() const {
  if (!view_) return {};
  const char* uri = webkit_web_view_get_uri(view_);
  return uri ? uri : "";
}

Outcome GtkShellWindow::show_now() {
  if (auto a = alive(); !a) return a;
  // Applies only when the window was hidden; calling show() on a visible window must not pull it
  // back to an old place.
  if (!gtk_widget_get_visible(GTK_WIDGET(window_)) && saved_position_) {
    // Mapping again lets the window manager place the window anew; keep it where it was.
    gtk_window_move(window_, saved_position_->x, saved_position_->y);
  }
  if (def_.transparent) shell_.composite_transparent_views();
  gtk_widget_show(GTK_WIDGET(window_));
  return {};
}

Outcome GtkShellWindow::show() {
  return on_main([this] { return show_now(); });
}

Outcome GtkShellWindow::hide() {
  return on_main([this]() -> Outcome {
    if (auto a = alive(); !a) return a;
    // Records where the user left the window, for show_now() to restore. A point given to
    // set_position() is pinned and is not overwritten here. Hiding twice keeps the first reading,
    // as the window is no longer visible the second time.
    if (gtk_widget_get_visible(GTK_WIDGET(window_)) && !saved_position_pinned_) {
      int x = 0, y = 0;
      gtk_window_get_position(window_, &x, &y);
      saved_position_ = Point{x, y};
    }
    gtk_widget_hide(GTK_WIDGET(window_));
    return {};
  });
}

Outcome GtkShellWindow::unminimize() {
  return on_main([this]() -> Outcome {
    if (auto a = alive(); !a) return a;
    gtk_window_deiconify(window_);
    return {};
  });
}

Outcome GtkShellWindow::set_focus_now() {
  if (auto a = alive(); !a) return a;
  // Focusing a hidden window would map it; focus goes only to a shown window.
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return {};
  // Window managers compare the time of a focus request with the user's last action and may refuse
  // one that looks old, so a server time is sent along.
  gtk_window_present_with_time(window_, x11_server_time(gtk_widget_get_window(GTK_WIDGET(window_))));
  return {};
}

Outcome GtkShellWindow::set_focus() {
  return on_main([this] { return set_focus_now(); });
}

Result<bool> GtkShellWindow::is_visible_now() {
  if (auto a = alive(); !a) return err(a.error());
  return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window_)));
}

Result<bool> GtkShellWindow::is_visible() {
  return on_main<bool>([this] { return is_visible_now(); });
}

// The position is that of the frame, including the window manager's decorations, in device pixels:
// a frame at 100, 50 with scale 2 is reported as 200, 100.
Result<Point> GtkShellWindow::outer_position_now() {
  if (auto a = alive(); !a) return err(a.error());
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gw) return err("window " + def_.label + " has no native window");
  GdkRectangle r;
  gdk_window_get_frame_extents(gw, &r);
  int scale = scale_now();
  return Point{r.x * scale, r.y * scale};
}

Result<Point> GtkShellWindow::outer_position() {
  return on_main<Point>([this] { return outer_position_now(); });
}

Outcome GtkShellWindow::set_position(Point p) {
  return on_main([this, p]() -> Outcome {
    if (auto a = alive(); !a) return a;
    int scale = scale_now();
    // Device pixels become logical ones by integer division, which drops the fraction: x 301 at
    // scale 2 becomes 150.
    Point logical{p.x / scale, p.y / scale};
    // Remembered as well as applied, so that a position set while the window is hidden is used
    // again when show_now() maps it.
    saved_position_ = logical;
    saved_position_pinned_ = true;
    gtk_window_move(window_, logical.x, logical.y);
    return {};
  });
}

Outcome GtkShellWindow::set_size(Size s) {
  return on_main([this, s]() -> Outcome {
    if (auto a = alive(); !a) return a;
    if (s.width == 0 || s.height == 0) return err("window size must not be empty");
    int scale = scale_now();
    // Rounded up so the window is not smaller than asked: 801 device pixels at scale 2 become (801
    // + 1) / 2 = 401 logical ones.
    int w = static_cast<int>((s.width + scale - 1) / scale), h = static_cast<int>((s.height + scale - 1) / scale);
    // The hints must change before the resize: a fixed window still has its old size as minimum
    // and maximum, and the resize would be held to that.
    apply_size_hints_now(w, h);
    gtk_window_resize(window_, w, h);
    return {};
  });
}

Result<std::optional<Monitor>> GtkShellWindow::primary_monitor_now() {
  if (auto a = alive(); !a) return err(a.error());
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkMonitor* m = gdk_display_get_primary_monitor(display);
  // Without a primary set by the display server (a plain Xvfb), the first monitor is it.
  if (!m && gdk_display_get_n_monitors(display) > 0) m = gdk_display_get_monitor(display, 0);
  // Having no monitor is an empty answer, not an error; errors are kept for a closed window.
  if (!m) return std::optional<Monitor>{};
  return std::optional<Monitor>{monitor_of(m)};
}

Result<std::optional<Monitor>> GtkShellWindow::primary_monitor() {
  return on_main<std::optional<Monitor>>([this] { return primary_monitor_now(); });
}

Result<uint64_t> GtkShellWindow::native_handle() {
  return on_main<uint64_t>([this]() -> Result<uint64_t> {
    if (auto a = alive(); !a) return err(a.error());
    // An X11 id exists only once the window is realized. Realizing does not show it, and does
    // nothing if it has been done already.
    gtk_widget_realize(GTK_WIDGET(window_));
    uint64_t id = x11_window_id(gtk_widget_get_window(GTK_WIDGET(window_)));
    if (!id) return err("window " + def_.label + " has no X11 window");
    return id;
  });
}

void GtkShellWindow::apply_input_shape_now() {
  if (!window_) return;
  // An empty input shape lets every click through to the window below; none takes all.
  if (ignore_cursor_) {
    cairo_region_t* empty = cairo_region_create();
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), empty);
    cairo_region_destroy(empty);
  } else {
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), nullptr);
  }
}

Outcome GtkShellWindow::set_ignore_cursor_events(bool ignore) {
  return on_main([this, ignore]() -> Outcome {
    if (auto a = alive(); !a) return a;
    // Kept in a field because on_map() has to apply the shape again when the window is mapped.
    ignore_cursor_ = ignore;
    apply_input_shape_now();
    return {};
  });
}

gboolean GtkShellWindow::on_map(GtkWidget*, GdkEvent*, gpointer self) {
  // A shape set while the window was never shown does not survive its first mapping.
  static_cast<GtkShellWindow*>(self)->apply_input_shape_now();
  return FALSE;
}

void GtkShellWindow::on_window_event(std::function<void(const WindowEvent&)> listener) {
  // The lock lets listeners be added on one thread while request_close_now() copies the list on
  // another.
  std::lock_guard lock(listeners_mu_);
  listeners_.push_back(std::move(listener));
}

// Asks the listeners and destroys the window unless one of them objects. A window already closed
// is left alone, so a second request does not reach the listeners.
void GtkShellWindow::request_close_now() {
  if (closed_ || !window_) return;
  std::vector<std::function<void(const WindowEvent&)>> listeners;
  {
    std::lock_guard lock(listeners_mu_);
    // The listeners run on a copy, outside the lock, so one of them may add another listener
    // without a deadlock; the new one is first asked at the next request.
    listeners = listeners_;
  }
  bool prevent = false;
  WindowEvent e{WindowEventKind::CloseRequested, &prevent};
  // All listeners hear of the request, even after one has set `prevent`.
  for (auto& l : listeners) l(e);
  if (prevent) return;
  // Set before destroying, so that code called during the destruction already finds the window
  // closed. on_destroy() then clears the pointers.
  closed_ = true;
  gtk_widget_destroy(GTK_WIDGET(window_));
}

Outcome GtkShellWindow::start_dragging_now() {
  if (auto a = alive(); !a) return a;
  if (last_press_.button == 0) return err("no mouse button is held on the window");
  // The window manager takes over the drag and needs the button, the screen position and the time
  // of the press that began it, as recorded by on_button_press().
  gtk_window_begin_move_drag(window_, static_cast<gint>(last_press_.button), static_cast<gint>(last_press_.x_root),
                             static_cast<gint>(last_press_.y_root), last_press_.time);
  return {};
}

void GtkShellWindow::dispatch_event_now(const std::string& event_json, const std::string& payload_json) {
  if (closed_ || !view_) return;
  // One fixed function body with the event as its arguments: the page compiles it once. A
  // script text of its own per event would be compiled anew each time, and the web process
  // keeps something of every such script; a realtime session sends several events a second
  // for hours.
  static constexpr char kDispatch[] =
      "window.__orlu_bridge__ && window.__orlu_bridge__.dispatch(JSON.parse(event), JSON.parse(payload));";
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  // The keys of the dictionary become the parameter names in the function body. Both values travel
  // as JSON text and are parsed in the page, so nothing of an event becomes part of the script.
  g_variant_dict_insert_value(&args, "event", g_variant_new_string(event_json.c_str()));
  g_variant_dict_insert_value(&args, "payload", g_variant_new_string(payload_json.c_str()));
  // The -1 says the body ends at its null byte. No callback is given, so the result is dropped; an
  // event that reaches a page without a bridge is dropped too.
  webkit_web_view_call_async_javascript_function(view_, kDispatch, -1, g_variant_dict_end(&args), nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
}

gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkShellWindow*>(self)->request_close_now();
  return TRUE;  // kept, or destroyed above: GTK's own handler has nothing left to do
}

// Runs however the window came to be destroyed, not only through request_close_now(). The view is
// a child of the window and goes with it, so both pointers are cleared.
void GtkShellWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  w->closed_ = true;
  w->window_ = nullptr;
  w->view_ = nullptr;
}

gboolean GtkShellWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  // GDK reports a double click as an extra event after the ordinary presses; only the ordinary
  // ones are recorded. Returning FALSE lets the webview handle the press as usual.
  if (event->type == GDK_BUTTON_PRESS) w->last_press_ = {event->button, event->x_root, event->y_root, event->time};
  return FALSE;
}

// Rules on each load before it happens. TRUE means the decision was made here; FALSE leaves it to
// WebKit's default. Responses are judged by frame, clicked links may go to the system's opener,
// and everything else must stay on the program's own pages.
gboolean GtkShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                          gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // No page may be shown inside a frame. The pages' own scheme is served by the shell,
    // out of the webview's reach for frame-ancestors, so the shell enforces it here.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  // New-window decisions are of the same class as navigation decisions, so the cast holds for both
  // types left here.
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string uri = raw ? raw : "";
  bool new_tab = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;

  // Only a link the user clicked can be handed to the opener; a navigation begun by a script goes
  // straight to the check below.
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    guint mods = webkit_navigation_action_get_modifiers(action);
    config::LinkClick click{uri,
                            new_tab,
                            static_cast<int>(webkit_navigation_action_get_mouse_button(action)),
                            (mods & GDK_CONTROL_MASK) != 0,
                            (mods & GDK_SHIFT_MASK) != 0,
                            (mods & GDK_MOD1_MASK) != 0,
                            (mods & (GDK_META_MASK | GDK_SUPER_MASK)) != 0};
    // The navigation is dropped whether or not the opener succeeds, so a failed open leaves the
    // page where it is.
    if (config::link_opens_externally(click)) {
      (void)w->shell_.self.open_external(uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  // The webviews only ever show the program's own pages: no second window, and no
  // navigation away from the local origin that would leave a frameless window stranded.
  bool own = config::is_app_page(uri) || uri == "about:blank" || uri == "about:srcdoc";
  // A new window is refused even for one of the program's own pages, while about:blank and
  // about:srcdoc pass within the same view.
  if (new_tab || !own) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

void GtkShellWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                               gpointer self) {
  auto* w = static_cast<GtkShellWindow*>(self);
  // An end requested through the API is intended, and a reload would start the page again.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  std::cerr << "[shell] page of window " << w->def_.label << " ended unexpectedly; loading it again\n";
  // Reloads only the view the signal came from; any other view that lost its process does so
  // through its own handler.
  webkit_web_view_reload(view);
}

}  // namespace orlu::shell::gtk
