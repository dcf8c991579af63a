#pragma once
// An in-process window shell that records what the host asks of it. Tests drive it:
// windows have scripted state, events and window operations are kept in order, and every
// request can be made to fail.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "config/builtin_config.hpp"
#include "shell/shell.hpp"

namespace orlu::shell {

struct RecordedEvent {
  std::string target;  // "*" for every window, else the label
  std::string event;
  Json payload;
};

class HeadlessWindow : public Window {
 public:
  explicit HeadlessWindow(const config::WindowConfig& def);

  std::string label() const override { return label_; }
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

  // Test side.
  std::vector<std::string> ops() const;
  void clear_ops();
  // Delivers a close request; answers whether a listener kept the window.
  bool request_close();
  void fail(const std::string& op, bool failing = true);
  void set_monitor(std::optional<Monitor> m);
  void set_native_handle(std::optional<uint64_t> h);
  bool visible() const;
  Point position() const;
  Size size() const;

 private:
  Outcome op(const std::string& name);

  mutable std::mutex mu_;
  std::string label_;
  bool visible_;
  Point position_;
  Size size_;
  std::optional<Monitor> monitor_ = Monitor{{0, 0}, {1920, 1080}, 1.0};
  std::optional<uint64_t> handle_ = 0x1000;
  std::set<std::string> failing_;
  std::vector<std::string> ops_;
  std::vector<std::function<void(const WindowEvent&)>> listeners_;
};

class HeadlessShell : public Shell {
 public:
  explicit HeadlessShell(const config::BuiltinConfig& config);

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
  // Starts (windows, setup hook) and returns at once: tests drive the "loop" themselves.
  Result<int> run(const ShellStart& start) override;

  // Creates the windows of the configuration and runs the setup hook, as a real loop does
  // when it becomes ready; answers the hook's status.
  Outcome start(const ShellStart& start);

  // Test side.
  HeadlessWindow* headless_window(std::string_view label);
  void remove_window(std::string_view label);
  std::vector<RecordedEvent> events() const;
  void clear_events();
  // Called on the emitting thread as each event is emitted, before the emitter goes on: what
  // was true when an event went out, not when a test looked.
  void on_emit(std::function<void(const RecordedEvent&)> watcher);
  std::vector<Shortcut> shortcuts() const;
  void press(const Shortcut& s, ShortcutState state = ShortcutState::Pressed);
  const std::optional<TraySpec>& tray() const { return tray_; }
  // Answers the oldest open dialog; false when none is open.
  bool answer_dialog(DialogAnswer answer);
  std::vector<MessageDialog> open_dialogs() const;
  std::optional<int> exit_code() const;
  std::vector<std::string> opened() const;
  // Delivers a page call as a page would; answers whether the handler recognised it (false
  // also for a call refused before it reached the handler, such as one nested too deep).
  bool call(const std::string& window, const std::string& command, const Json& args,
            std::shared_ptr<Responder> responder);
  // Delivers the text of a page message, {kind, cmd, args}, as the window bridge receives
  // it; only host commands ("invoke") are served here.
  bool post(const std::string& window, std::string_view message, std::shared_ptr<Responder> responder);
  void set_data_dir(Result<std::filesystem::path> dir);
  void fail(const std::string& op, bool failing = true);  // "register:F10", "tray", "dialog", "emit"

 private:
  bool failing(const std::string& op) const;

  const config::BuiltinConfig& config_;
  mutable std::mutex mu_;
  std::map<std::string, std::unique_ptr<HeadlessWindow>, std::less<>> windows_;
  std::vector<RecordedEvent> events_;
  std::shared_ptr<const std::function<void(const RecordedEvent&)>> emit_watcher_;
  std::vector<Shortcut> shortcuts_;
  ShortcutHandler shortcut_handler_;
  std::optional<TraySpec> tray_;
  std::deque<std::pair<MessageDialog, std::function<void(DialogAnswer)>>> dialogs_;
  std::optional<int> exit_code_;
  std::vector<std::string> opened_;
  std::set<std::string> failing_;
  CommandHandler handler_;
  Result<std::filesystem::path> data_dir_;
};

// A responder that keeps the answer for inspection.
class RecordingResponder : public Responder {
 public:
  void resolve(const Json& value) override;
  void reject(const std::string& error) override;
  bool wait(int timeout_ms = 5000);
  bool resolved() const;
  Json value() const;
  std::string error() const;
  int answers() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  int answers_ = 0;
  bool ok_ = false;
  Json value_;
  std::string error_;
};

}  // namespace orlu::shell
