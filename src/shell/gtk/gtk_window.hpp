#pragma once
// One window of the configuration: a GtkWindow holding a WebKitWebView of the shared web
// context. Public methods may be called from any thread; the *_now helpers only on the GTK
// thread.
#include "shell/gtk/gtk_internal.hpp"

namespace orlu::shell::gtk {

class GtkShellWindow : public Window {
 public:
  GtkShellWindow(GtkShell::Impl& shell, const config::WindowConfig& def);
  ~GtkShellWindow() override;

  std::string label() const override { return def_.label; }
  Outcome show() override;
  Outcome hide() override;
  Outcome unminimize() override;
  Outcome set_focus() override;
  Result<bool> is_visible() override;
  Result<Point> outer_position() override;
  Outcome set_position(Point physical) override;
  Outcome set_size(Size physical) override;
  Result<std::optional<Monitor>> primary_monitor() override;
  Result<uint64_t> native_handle() override;
  Outcome set_ignore_cursor_events(bool ignore) override;
  void on_window_event(std::function<void(const WindowEvent&)> listener) override;

  // GTK thread only.
  Outcome create_now();
  bool closed() const { return closed_; }
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  const config::WindowConfig& def() const { return def_; }
  std::string page_uri_now() const;
  int scale_now() const;
  // A close request as from the window manager or the page: listeners may keep the window.
  void request_close_now();
  Outcome start_dragging_now();
  Result<Point> outer_position_now();
  Result<bool> is_visible_now();
  Result<std::optional<Monitor>> primary_monitor_now();
  Outcome show_now();
  Outcome set_focus_now();
  // Hands an event to the page's bridge; its name and payload as JSON text (valid UTF-8).
  void dispatch_event_now(const std::string& event_json, const std::string& payload_json);

 private:
  template <class T>
  Result<T> on_main(std::function<Result<T>()> work);
  Outcome on_main(std::function<Outcome()> work);
  Outcome alive() const;
  void apply_size_hints_now(int width, int height);
  void apply_input_shape_now();

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);

  GtkShell::Impl& shell_;
  config::WindowConfig def_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::atomic<bool> closed_{false};
  // Where the window goes when it is shown again (logical pixels); pinned once the host
  // placed it.
  std::optional<Point> saved_position_;
  bool saved_position_pinned_ = false;
  bool ignore_cursor_ = false;
  std::mutex listeners_mu_;
  std::vector<std::function<void(const WindowEvent&)>> listeners_;

  struct Press {
    guint button = 0;
    double x_root = 0, y_root = 0;
    guint32 time = 0;
  } last_press_;
};

// The page bridge of one window: wires the script-message handler on its content manager.
void connect_bridge(GtkShell::Impl& shell, GtkShellWindow& window, WebKitUserContentManager* manager);

// The custom scheme of the pages, served from the asset table.
void register_page_scheme(GtkShell::Impl& shell, WebKitWebContext* context);
inline constexpr const char* kPageScheme = "orlu";

}  // namespace orlu::shell::gtk
