/*
 * Keeps windows, events, shortcuts and dialogs in memory and answers the host's requests from that
 * state, after checking, where a request can be scripted to fail, a set of failure names. start
 * builds the windows and stores the invoke handler before the setup hook runs; from then on call
 * and post feed page commands to that handler, while press, answer_dialog and request_close drive
 * the host's other callbacks. Shell and windows each guard their state with their own mutex, and
 * host callbacks run after it is released, so they may call back in. RecordingResponder collects
 * the answers and wakes a waiting thread.
 */
#include "shell/headless/headless_shell.hpp"

#include <chrono>
#include <cstdlib>

#include "shell/page_message.hpp"

namespace orlu::shell {

HeadlessWindow::HeadlessWindow(const config::WindowConfig& def)
    : label_(def.label),
      visible_(def.visible),
      size_{static_cast<uint32_t>(def.width), static_cast<uint32_t>(def.height)} {}

// Expects mu_ to be held. The request is recorded before the failure check, so a refused one still
// appears in ops(). Only the text before the first space is looked up: "set_position 10 20" fails
// once "set_position" is in failing_. A name without a space is looked up whole, as find then
// returns npos.
Outcome HeadlessWindow::op(const std::string& name) {
  ops_.push_back(name);
  if (failing_.count(name.substr(0, name.find(' ')))) return err(name + " failed");
  return {};
}

Outcome HeadlessWindow::show() {
  std::lock_guard lock(mu_);
  auto s = op("show");
  // State changes only on success, so a scripted failure leaves the window as it was.
  if (s) visible_ = true;
  return s;
}

Outcome HeadlessWindow::hide() {
  std::lock_guard lock(mu_);
  auto s = op("hide");
  if (s) visible_ = false;
  return s;
}

Outcome HeadlessWindow::unminimize() {
  std::lock_guard lock(mu_);
  return op("unminimize");
}

Outcome HeadlessWindow::set_focus() {
  std::lock_guard lock(mu_);
  // The name to script a failure with is "focus", not the method's name.
  return op("focus");
}

Result<bool> HeadlessWindow::is_visible() {
  std::lock_guard lock(mu_);
  // Queries test failing_ themselves instead of going through op, so they leave no entry in ops().
  if (failing_.count("is_visible")) return err("is_visible failed");
  return visible_;
}

Result<Point> HeadlessWindow::outer_position() {
  std::lock_guard lock(mu_);
  if (failing_.count("outer_position")) return err("outer_position failed");
  return position_;
}

Outcome HeadlessWindow::set_position(Point p) {
  std::lock_guard lock(mu_);
  auto s = op("set_position " + std::to_string(p.x) + " " + std::to_string(p.y));
  if (s) position_ = p;
  return s;
}

Outcome HeadlessWindow::set_size(Size sz) {
  std::lock_guard lock(mu_);
  auto s = op("set_size " + std::to_string(sz.width) + " " + std::to_string(sz.height));
  if (s) size_ = sz;
  return s;
}

Result<std::optional<Monitor>> HeadlessWindow::primary_monitor() {
  std::lock_guard lock(mu_);
  if (failing_.count("primary_monitor")) return err("primary_monitor failed");
  return monitor_;
}

Result<uint64_t> HeadlessWindow::native_handle() {
  std::lock_guard lock(mu_);
  // Fails when the handle is empty, not through failing_; set_native_handle(std::nullopt) brings
  // this about.
  if (!handle_) return err("no native handle");
  return *handle_;
}

Outcome HeadlessWindow::set_ignore_cursor_events(bool ignore) {
  std::lock_guard lock(mu_);
  return op(std::string("ignore_cursor ") + (ignore ? "true" : "false"));
}

void HeadlessWindow::on_window_event(std::function<void(const WindowEvent&)> listener) {
  std::lock_guard lock(mu_);
  listeners_.push_back(std::move(listener));
}

std::vector<std::string> HeadlessWindow::ops() const {
  std::lock_guard lock(mu_);
  return ops_;
}

void HeadlessWindow::clear_ops() {
  std::lock_guard lock(mu_);
  ops_.clear();
}

// Works on a copy of the listeners, so one of them may call this window or add another listener
// without deadlocking on mu_; a listener added meanwhile first hears the next request. They all
// share one flag, and setting it does not stop the later ones from running. The event points at a
// local, so it must not be kept past the call.
bool HeadlessWindow::request_close() {
  std::vector<std::function<void(const WindowEvent&)>> listeners;
  {
    std::lock_guard lock(mu_);
    listeners = listeners_;
  }
  bool prevent = false;
  WindowEvent e{WindowEventKind::CloseRequested, &prevent};
  for (auto& l : listeners) l(e);
  return prevent;
}

void HeadlessWindow::fail(const std::string& name, bool failing) {
  std::lock_guard lock(mu_);
  if (failing)
    failing_.insert(name);
  else
    failing_.erase(name);
}

void HeadlessWindow::set_monitor(std::optional<Monitor> m) {
  std::lock_guard lock(mu_);
  monitor_ = m;
}

void HeadlessWindow::set_native_handle(std::optional<uint64_t> h) {
  std::lock_guard lock(mu_);
  handle_ = h;
}

bool HeadlessWindow::visible() const {
  std::lock_guard lock(mu_);
  return visible_;
}

Point HeadlessWindow::position() const {
  std::lock_guard lock(mu_);
  return position_;
}

Size HeadlessWindow::size() const {
  std::lock_guard lock(mu_);
  return size_;
}

// Holds the configuration by reference, so it must outlive the shell. The data directory is only
// composed as a path here, not created.
HeadlessShell::HeadlessShell(const config::BuiltinConfig& config)
    : config_(config), data_dir_(std::filesystem::temp_directory_path() / config.identifier) {}

Window* HeadlessShell::window(std::string_view label) { return headless_window(label); }

// The window stays owned by windows_, and the lock covers only the lookup. The pointer dangles
// once remove_window erases the label or another start replaces its window.
HeadlessWindow* HeadlessShell::headless_window(std::string_view label) {
  std::lock_guard lock(mu_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

void HeadlessShell::remove_window(std::string_view label) {
  std::lock_guard lock(mu_);
  auto it = windows_.find(label);
  if (it != windows_.end()) windows_.erase(it);
}

// Expects mu_ to be held, which is not recursive and so must not be locked again here. Names are
// compared whole, unlike those in HeadlessWindow::op.
bool HeadlessShell::failing(const std::string& op) const { return failing_.count(op) > 0; }

Outcome HeadlessShell::emit(const std::string& event, const Json& payload) { return emit_to("*", event, payload); }

// The label is recorded without checking that such a window exists. A scripted failure returns
// before the event is stored, so the watcher does not see it either.
Outcome HeadlessShell::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  std::shared_ptr<const std::function<void(const RecordedEvent&)>> watcher;
  RecordedEvent recorded{label, event, payload};
  {
    std::lock_guard lock(mu_);
    if (failing("emit")) return err("emit failed");
    events_.push_back(recorded);
    // Sharing ownership keeps the function alive through the call below even if on_emit replaces
    // it meanwhile.
    watcher = emit_watcher_;
  }
  if (watcher) (*watcher)(recorded);
  return {};
}

void HeadlessShell::on_emit(std::function<void(const RecordedEvent&)> watcher) {
  std::lock_guard lock(mu_);
  // An empty function is stored as a null pointer, because emit_to tests the pointer and not the
  // function inside it.
  emit_watcher_ =
      watcher ? std::make_shared<const std::function<void(const RecordedEvent&)>>(std::move(watcher)) : nullptr;
}

void HeadlessShell::set_shortcut_handler(ShortcutHandler handler) {
  std::lock_guard lock(mu_);
  shortcut_handler_ = std::move(handler);
}

Outcome HeadlessShell::register_shortcut(const Shortcut& s) {
  std::lock_guard lock(mu_);
  // Failures are scripted per key, as in "register:F10". Registering the same shortcut twice is
  // otherwise accepted and stored twice.
  if (failing("register:" + s.key)) return err("HotKey already registered: " + s.key);
  shortcuts_.push_back(s);
  return {};
}

Outcome HeadlessShell::create_tray(TraySpec spec) {
  std::lock_guard lock(mu_);
  if (failing("tray")) return err("failed to create tray icon");
  tray_ = std::move(spec);
  return {};
}

Outcome HeadlessShell::register_dialog_service() {
  std::lock_guard lock(mu_);
  if (failing("dialog")) return err("dialog service unavailable");
  return {};
}

void HeadlessShell::show_message_dialog(MessageDialog dialog, std::function<void(DialogAnswer)> answer) {
  std::lock_guard lock(mu_);
  // The callback is only queued; it runs when answer_dialog reaches this entry.
  dialogs_.emplace_back(std::move(dialog), std::move(answer));
}

Result<std::filesystem::path> HeadlessShell::app_local_data_dir() {
  std::lock_guard lock(mu_);
  return data_dir_;
}

// Runs the work on the calling thread before returning, so a caller must not hold a lock that the
// work takes.
void HeadlessShell::run_on_main(std::function<void()> work) { work(); }

void HeadlessShell::exit(int code) {
  std::lock_guard lock(mu_);
  exit_code_ = code;
}

Outcome HeadlessShell::open_external(const std::string& target) {
  std::lock_guard lock(mu_);
  if (failing("open")) return err("open failed");
  opened_.push_back(target);
  return {};
}

std::string HeadlessShell::app_version() const { return config_.version_text; }

Outcome HeadlessShell::start(const ShellStart& start) {
  {
    std::lock_guard lock(mu_);
    // Handler and windows are in place before the hook runs, since it may look windows up. The
    // lock ends with this block because those lookups take it again.
    handler_ = start.invoke_handler;
    for (const auto& def : config_.windows) windows_[def.label] = std::make_unique<HeadlessWindow>(def);
  }
  return start.setup ? start.setup() : Outcome{};
}

Result<int> HeadlessShell::run(const ShellStart& s) {
  ORLU_CHECK(start(s));
  // There is no loop to wait for: an exit(3) during setup yields 3, and no exit at all yields 0.
  return exit_code().value_or(0);
}

std::vector<RecordedEvent> HeadlessShell::events() const {
  std::lock_guard lock(mu_);
  return events_;
}

void HeadlessShell::clear_events() {
  std::lock_guard lock(mu_);
  events_.clear();
}

std::vector<Shortcut> HeadlessShell::shortcuts() const {
  std::lock_guard lock(mu_);
  return shortcuts_;
}

// Does not consult shortcuts_, so the handler also receives shortcuts that were not registered.
void HeadlessShell::press(const Shortcut& s, ShortcutState state) {
  ShortcutHandler handler;
  {
    std::lock_guard lock(mu_);
    handler = shortcut_handler_;
  }
  if (handler) handler(s, state);
}

bool HeadlessShell::answer_dialog(DialogAnswer answer) {
  std::function<void(DialogAnswer)> callback;
  {
    std::lock_guard lock(mu_);
    if (dialogs_.empty()) return false;
    // Taken out and popped before it is called, so the callback may open another dialog or answer
    // the next one.
    callback = std::move(dialogs_.front().second);
    dialogs_.pop_front();
  }
  callback(answer);
  return true;
}

std::vector<MessageDialog> HeadlessShell::open_dialogs() const {
  std::lock_guard lock(mu_);
  std::vector<MessageDialog> out;
  for (const auto& d : dialogs_) out.push_back(d.first);
  return out;
}

std::optional<int> HeadlessShell::exit_code() const {
  std::lock_guard lock(mu_);
  return exit_code_;
}

std::vector<std::string> HeadlessShell::opened() const {
  std::lock_guard lock(mu_);
  return opened_;
}

bool HeadlessShell::call(const std::string& window, const std::string& command, const Json& args,
                         std::shared_ptr<Responder> responder) {
  CommandHandler handler;
  {
    std::lock_guard lock(mu_);
    handler = handler_;
  }
  // Checked before the arguments are copied into the call: the copy recurses per level.
  if (auto too_deep = too_deep_arguments(command, args)) {
    if (responder) responder->reject(*too_deep);
    return false;
  }
  // The responder moves into the call here, so later rejections must go through call and its
  // answer-once flag.
  PageCall call{window, command, args, std::move(responder)};
  if (!handler) return false;
  bool recognised = handler(call);
  // Dropped if the handler already answered before returning false.
  if (!recognised) call.reject("Command " + command + " not found");
  return recognised;
}

bool HeadlessShell::post(const std::string& window, std::string_view message, std::shared_ptr<Responder> responder) {
  auto read = read_page_message(message);
  // Two refusals share this branch: unreadable text passes on the reader's error, while a readable
  // message of kind "log" is rejected with "malformed page message: unknown kind log".
  if (!read || read->kind != "invoke") {
    if (responder) responder->reject(read ? "malformed page message: unknown kind " + read->kind : read.error());
    return false;
  }
  return call(window, read->cmd, read->args, std::move(responder));
}

void HeadlessShell::set_data_dir(Result<std::filesystem::path> dir) {
  std::lock_guard lock(mu_);
  data_dir_ = std::move(dir);
}

void HeadlessShell::fail(const std::string& op, bool f) {
  std::lock_guard lock(mu_);
  if (f)
    failing_.insert(op);
  else
    failing_.erase(op);
}

void RecordingResponder::resolve(const Json& value) {
  std::lock_guard lock(mu_);
  // Counts every answer rather than only the first, so a double answer shows up as 2; ok_ follows
  // the latest one.
  ++answers_;
  ok_ = true;
  value_ = value;
  cv_.notify_all();
}

void RecordingResponder::reject(const std::string& error) {
  std::lock_guard lock(mu_);
  ++answers_;
  ok_ = false;
  error_ = error;
  cv_.notify_all();
}

bool RecordingResponder::wait(int timeout_ms) {
  std::unique_lock lock(mu_);
  // The predicate makes an answer that came before the wait count at once and filters out spurious
  // wakeups; false means the timeout passed without one.
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return answers_ > 0; });
}

bool RecordingResponder::resolved() const {
  std::lock_guard lock(mu_);
  // False both after a rejection and before any answer; answers() tells the two apart.
  return ok_;
}

Json RecordingResponder::value() const {
  std::lock_guard lock(mu_);
  return value_;
}

std::string RecordingResponder::error() const {
  std::lock_guard lock(mu_);
  return error_;
}

int RecordingResponder::answers() const {
  std::lock_guard lock(mu_);
  return answers_;
}

}  // namespace orlu::shell
