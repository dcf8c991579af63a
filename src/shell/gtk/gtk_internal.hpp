#pragma once
// Shared pieces of the GTK shell. Only the files of this folder include it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "config/asset_table.hpp"
#include "config/builtin_config.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace orlu::shell::gtk {

class GtkShellWindow;

// Work handed to the GTK thread. Window operations from other threads wait for their
// answer; events and page answers are sent without waiting. All of it runs in the order
// it was posted.
class MainQueue {
 public:
  void set_main_thread() { main_ = std::this_thread::get_id(); }
  bool on_main() const { return std::this_thread::get_id() == main_; }
  void set_running(bool r) { running_ = r; }
  bool running() const { return running_; }

  void post(std::function<void()> work);

  // Runs `work` on the GTK thread and answers its result; `stopped` when the loop is not
  // running or does not get to it in time.
  template <class T>
  T call(std::function<T()> work, T stopped) {
    if (on_main()) return work();
    if (!running_) return stopped;
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    post([promise, work = std::move(work)] { promise->set_value(work()); });
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return stopped;
    return future.get();
  }

 private:
  std::thread::id main_;
  std::atomic<bool> running_{false};
};

// Converts between the shell's JSON and text for scripts; invalid UTF-8 is replaced, never
// thrown about.
std::string to_js(const Json& value);

struct Hotkeys;
struct Tray;

}  // namespace orlu::shell::gtk

namespace orlu::shell {

struct GtkShell::Impl {
  Impl(GtkShell& self, const config::BuiltinConfig& config, const config::AssetTable& assets);
  ~Impl();

  // Turns on the compositor path of the transparent views; called before one is first shown.
  void composite_transparent_views();

  GtkShell& self;
  const config::BuiltinConfig& config;
  const config::AssetTable& assets;
  gtk::MainQueue queue;

  WebKitWebContext* context = nullptr;
  WebKitSettings* settings = nullptr;                         // opaque views
  WebKitSettings* transparent_settings = nullptr;             // see init_context
  bool transparent_composited = false;                        // see composite_transparent_views
  WebKitWebView* first_view = nullptr;                        // later views share its web process
  std::string page_policy;                                    // Content-Security-Policy of every response
  std::vector<std::unique_ptr<gtk::GtkShellWindow>> windows;  // never destroyed while running
  mutable std::mutex windows_mu;

  CommandHandler invoke_handler;
  std::mutex shortcut_mu;
  ShortcutHandler shortcut_handler;
  std::unique_ptr<gtk::Hotkeys> hotkeys;
  std::unique_ptr<gtk::Tray> tray;

  std::atomic<int> exit_code{0};
  std::optional<std::string> setup_error;

  gtk::GtkShellWindow* find(std::string_view label) const;
  std::vector<gtk::GtkShellWindow*> open_windows() const;
  void emit_now(const std::string* label, const std::string& event, const Json& payload);
  Outcome create_windows();
  void init_context();
};

}  // namespace orlu::shell
