#pragma once
// The window shell: what the host needs of a desktop window toolkit with webviews.
// Implementations: gtk/ (GTK3 + WebKitGTK on X11) and headless/ (in-process, for tests).
// Everything here may be called from any thread unless noted; implementations marshal
// window work onto the thread that runs the event loop.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu::config {
struct BuiltinConfig;
struct AssetTable;
}  // namespace orlu::config

namespace orlu::shell {

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

struct Size {
  uint32_t width = 0;
  uint32_t height = 0;
};

// A monitor in physical pixels.
struct Monitor {
  Point position;
  Size size;
  double scale_factor = 1.0;
};

enum class WindowEventKind { CloseRequested, Other };

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::Other;
  // Set by a listener of CloseRequested to keep the window.
  bool* prevent_close = nullptr;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;

  virtual Outcome show() = 0;
  virtual Outcome hide() = 0;
  virtual Outcome unminimize() = 0;
  virtual Outcome set_focus() = 0;
  virtual Result<bool> is_visible() = 0;

  // Top-left corner of the window rectangle in physical screen pixels.
  virtual Result<Point> outer_position() = 0;
  virtual Outcome set_position(Point physical) = 0;
  virtual Outcome set_size(Size physical) = 0;
  virtual Result<std::optional<Monitor>> primary_monitor() = 0;
  // The toolkit's native handle (an X window id on X11).
  virtual Result<uint64_t> native_handle() = 0;
  // true: mouse input passes through the window to whatever lies below.
  virtual Outcome set_ignore_cursor_events(bool ignore) = 0;

  virtual void on_window_event(std::function<void(const WindowEvent&)> listener) = 0;
};

// One page call, as the shell delivers it to the command dispatcher.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(const Json& value) = 0;
  virtual void reject(const std::string& error) = 0;
};

struct PageCall {
  PageCall() = default;
  PageCall(std::string w, std::string c, Json a, std::shared_ptr<Responder> r)
      : window(std::move(w)), command(std::move(c)), args(std::move(a)), responder(std::move(r)) {}

  std::string window;   // label of the calling window
  std::string command;  // command name
  Json args;            // argument object, keys in camelCase
  std::shared_ptr<Responder> responder;

  // Both answer at most once; a second answer is dropped, so a body that answers by
  // mistake twice cannot confuse the page.
  void resolve(const Json& value);
  void reject(const std::string& error);
  bool answered() const;
  // The same call without its arguments: it shares the responder and the answered-once
  // state, so whoever keeps it can still answer when the body that took the call fails.
  PageCall without_args() const;

 private:
  std::shared_ptr<std::atomic<bool>> answered_ = std::make_shared<std::atomic<bool>>(false);
};

struct Shortcut {
  uint32_t modifiers = 0;  // bit set of Modifier
  std::string key;         // "F9", "F10", ...
  bool operator==(const Shortcut&) const = default;
};

enum Modifier : uint32_t { ModShift = 1, ModControl = 2, ModAlt = 4, ModSuper = 8 };

enum class ShortcutState { Pressed, Released };

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };
enum class TrayEventKind { Click, DoubleClick, Enter, Move, Leave };
struct TrayEvent {
  TrayEventKind kind = TrayEventKind::Click;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
};

struct MenuEntry {
  std::string id;  // empty for a separator
  std::string label;
  bool separator = false;
  bool enabled = true;
};

struct TraySpec {
  std::vector<MenuEntry> menu;
  std::string tooltip;
  bool menu_on_left_click = false;
  const std::vector<uint8_t>* icon_rgba = nullptr;  // 32x32 RGBA, optional
  uint32_t icon_width = 0;
  uint32_t icon_height = 0;
  std::function<void(const std::string& item_id)> on_menu;
  std::function<void(const TrayEvent&)> on_tray;
};

struct MessageDialog {
  std::string title;
  std::string message;
  std::string accept_label;
  std::string decline_label;
};

// The dialog service's answer; Ok and Yes count as the accept button.
enum class DialogAnswer { Accept, Decline, Ok, Yes, Closed };

struct ShellStart;

using CommandHandler = std::function<bool(PageCall)>;  // false: not recognised
using SetupHook = std::function<Outcome()>;
using ShortcutHandler = std::function<void(const Shortcut&, ShortcutState)>;

class Shell {
 public:
  virtual ~Shell() = default;

  // Windows of the configuration, looked up by label; nullptr when absent.
  virtual Window* window(std::string_view label) = 0;

  // Events to the pages. `emit` goes to every window, `emit_to` to one label.
  virtual Outcome emit(const std::string& event, const Json& payload) = 0;
  virtual Outcome emit_to(const std::string& label, const std::string& event, const Json& payload) = 0;

  // Global shortcuts; the handler given to set_shortcut_handler receives every one.
  virtual void set_shortcut_handler(ShortcutHandler handler) = 0;
  virtual Outcome register_shortcut(const Shortcut& shortcut) = 0;

  virtual Outcome create_tray(TraySpec spec) = 0;

  // The message-dialog service: shows a dialog without blocking and later calls
  // `answer` exactly once, on a thread of its own.
  virtual Outcome register_dialog_service() = 0;
  virtual void show_message_dialog(MessageDialog dialog, std::function<void(DialogAnswer)> answer) = 0;

  // The folder for the program's own data (local application data + identifier).
  virtual Result<std::filesystem::path> app_local_data_dir() = 0;

  // Runs `work` on the event-loop thread.
  virtual void run_on_main(std::function<void()> work) = 0;

  // Ends the process after the event loop returns with `code`.
  virtual void exit(int code) = 0;

  // Opens a URL or folder with the system's default handler.
  virtual Outcome open_external(const std::string& target) = 0;

  virtual std::string app_version() const = 0;

  // Creates the windows of the configuration, calls `start.setup` once they exist, then
  // serves events on the calling thread until `exit`; answers the exit code, or an error
  // when the loop cannot run.
  virtual Result<int> run(const ShellStart& start) = 0;
};

// What `run` hands over: every page call goes to `invoke_handler`; `setup` runs once the
// windows of the configuration exist.
struct ShellStart {
  CommandHandler invoke_handler;
  SetupHook setup;
};

}  // namespace orlu::shell
