// The page side of the shell: page calls arrive as script messages with a reply and are
// answered with an envelope, {ok, value} or {ok: false, error}.

#include <optional>
#include <string_view>
#include <unordered_map>

#include "config/permissions.hpp"
#include "shell/page_message.hpp"
#include "shell/gtk/gtk_window.hpp"

namespace orlu::shell::gtk {

namespace {

constexpr const char* kHandlerName = "orlu";

Json ok_envelope(const Json& value) { return Json{{"ok", true}, {"value", value}}; }
Json error_envelope(const std::string& error) { return Json{{"ok", false}, {"error", error}}; }

// The answer of one page call. The reply lives in the GTK thread; resolve and reject may be
// called from any thread and are carried there. A call dropped without an answer still
// settles the page's promise.
class ReplyResponder : public Responder {
 public:
  // The handler only borrows the reply and the context, and this object can outlive it, so it
  // takes a reference of its own to both.
  ReplyResponder(MainQueue& queue, WebKitScriptMessageReply* reply, JSCContext* context)
      : queue_(queue), reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

  ~ReplyResponder() override {
    // The exchange returns the old value, so this fallback is sent only when neither resolve nor
    // reject came first.
    if (!answered_.exchange(true)) send(error_envelope("the command ended without an answer"));
    // Copied to locals because a posted release runs after this object is gone; capturing `this`
    // would leave it dangling.
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    auto release = [reply, context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    if (queue_.on_main())
      release();
    else
      queue_.post(release);
  }

  // The first answer wins: exchange sets the flag and tests it in one step, so of two threads
  // answering at once one sends and the other does nothing.
  void resolve(const Json& value) override {
    if (!answered_.exchange(true)) send(ok_envelope(value));
  }
  void reject(const std::string& error) override {
    if (!answered_.exchange(true)) send(error_envelope(error));
  }

 private:
  // Turns the envelope into text on the calling thread and leaves the work with JavaScriptCore and
  // WebKit objects to the GTK thread.
  void send(const Json& envelope) {
    std::string text = to_js(envelope);
    // The delivery holds references of its own, dropped at its end, since the responder may be
    // destroyed while it still waits in the queue.
    WebKitScriptMessageReply* reply = webkit_script_message_reply_ref(reply_);
    JSCContext* context = JSC_CONTEXT(g_object_ref(context_));
    auto deliver = [reply, context, text] {
      JSCValue* value = jsc_value_new_from_json(context, text.c_str());
      if (value) {
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(reply, "the answer could not be passed to the page");
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    if (queue_.on_main())
      deliver();
    else
      queue_.post(deliver);
  }

  // Held by reference: the queue must outlive every responder, whose destructor still uses it.
  MainQueue& queue_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

// Success without a value reaches the page as null in an ok envelope.
Result<Json> from(Outcome o) {
  if (!o) return err(o.error());
  return Json(nullptr);
}

Result<std::string> string_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string())
    return err(std::string("missing string argument ") + key);
  return args[key].get<std::string>();
}

// The shell's own commands, by name, as the dispatcher holds the host's. They run on the
// GTK thread, after the grants were checked; each table holds what the pages are granted.
struct ShellCall {
  // Both members are references, so a ShellCall is good only for the length of the command.
  GtkShell::Impl& shell;
  const Json& args;
};
using ProgramCommand = Result<Json> (*)(const ShellCall&);
// A window command acts on the calling window, or on the one its "label" argument names.
using WindowCommand = Result<Json> (*)(GtkShellWindow&);

// With `to_one` a missing target is reported before a missing event.
Result<Json> emit_event(const ShellCall& c, bool to_one) {
  std::optional<std::string> target;
  if (to_one) {
    auto label = string_arg(c.args, "target");
    if (!label) return err(label.error());
    target = std::move(*label);
  }
  auto event = string_arg(c.args, "event");
  if (!event) return err(event.error());
  // The event was read from the arguments, so they are an object here. The contains test must come
  // first, as a const Json cannot be indexed by an absent key; a missing payload is sent as null.
  c.shell.emit_now(target ? &*target : nullptr, *event, c.args.contains("payload") ? c.args["payload"] : Json(nullptr));
  return Json(nullptr);
}

// The GTK function is a template argument, so each instance is a plain function of the
// WindowCommand type and fits the table without a capture.
template <void (*op)(GtkWindow*)>
Result<Json> plain_op(GtkShellWindow& w) {
  op(w.gtk_window());
  return Json(nullptr);
}

void toggle_maximize(GtkWindow* g) { gtk_window_is_maximized(g) ? gtk_window_unmaximize(g) : gtk_window_maximize(g); }

// The keys are views of string literals, which live as long as the program; a key built at run
// time would dangle.
const std::unordered_map<std::string_view, ProgramCommand>& program_commands() {
  static const std::unordered_map<std::string_view, ProgramCommand> table = {
      {"app.version", [](const ShellCall& c) -> Result<Json> { return Json(c.shell.config.version_text); }},
      {"event.emit", [](const ShellCall& c) { return emit_event(c, false); }},
      {"event.emit_to", [](const ShellCall& c) { return emit_event(c, true); }},
      {"opener.open_url",
       [](const ShellCall& c) -> Result<Json> {
         auto url = string_arg(c.args, "url");
         if (!url) return err(url.error());
         return from(c.shell.self.open_external(*url));
       }},
  };
  return table;
}

const std::unordered_map<std::string_view, WindowCommand>& window_commands() {
  static const std::unordered_map<std::string_view, WindowCommand> table = {
      {"window.show", [](GtkShellWindow& w) { return from(w.show_now()); }},
      {"window.hide", [](GtkShellWindow& w) { return from(w.hide()); }},
      {"window.close",
       [](GtkShellWindow& w) -> Result<Json> {
         w.request_close_now();
         return Json(nullptr);
       }},
      {"window.minimize", plain_op<gtk_window_iconify>},
      {"window.unminimize", plain_op<gtk_window_deiconify>},
      {"window.maximize", plain_op<gtk_window_maximize>},
      {"window.unmaximize", plain_op<gtk_window_unmaximize>},
      {"window.toggle_maximize", plain_op<toggle_maximize>},
      {"window.set_focus", [](GtkShellWindow& w) { return from(w.set_focus_now()); }},
      {"window.start_dragging", [](GtkShellWindow& w) { return from(w.start_dragging_now()); }},
      {"window.is_maximized",
       [](GtkShellWindow& w) -> Result<Json> {
         // gboolean is an int: without the cast the page would get 0 or 1 instead of false or
         // true.
         return Json(static_cast<bool>(gtk_window_is_maximized(w.gtk_window())));
       }},
  };
  return table;
}

// Program commands are looked up first and ignore "label"; the target window is worked out only
// for a name found in the window table.
Result<Json> run_shell_command(GtkShell::Impl& shell, GtkShellWindow& caller, const std::string& name,
                               const Json& args) {
  if (auto it = program_commands().find(name); it != program_commands().end()) return it->second({shell, args});
  auto it = window_commands().find(name);
  if (it == window_commands().end()) return err("shell command " + name + " not found");
  GtkShellWindow* target = &caller;
  if (args.is_object() && args.contains("label")) {
    if (!args["label"].is_string()) return err("label must be a string");
    target = shell.find(args["label"].get_ref<const std::string&>());
    if (!target) return err("window " + args["label"].get<std::string>() + " not found");
  }
  // Checked before the command runs because the table's entries hand gtk_window() straight to GTK.
  // It covers the caller as well as a window named by label.
  if (target->closed() || !target->gtk_window()) return err("window " + target->label() + " is closed");
  return it->second(*target);
}

struct BridgeContext {
  GtkShell::Impl* shell;
  GtkShellWindow* window;
};

// Each path returns TRUE, which tells WebKit that the reply is taken care of: either it was
// answered here, or a ReplyResponder holds it and answers later.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* ctx = static_cast<BridgeContext*>(data);
  GtkShell::Impl& shell = *ctx->shell;
  GtkShellWindow& window = *ctx->window;
  // For answers given before the handler returns, while WebKit's own references to the value and
  // the reply still hold; hence no extra ones are taken.
  auto answer_now = [&](const Json& envelope) {
    JSCValue* v = jsc_value_new_from_json(jsc_value_get_context(value), to_js(envelope).c_str());
    webkit_script_message_reply_return_value(reply, v);
    g_object_unref(v);
  };

  // The address is read anew for each message, since a window can move to another page after the
  // bridge was connected.
  std::string uri = window.page_uri_now();
  if (!config::is_app_page(uri)) {
    answer_now(error_envelope("page calls are only answered for the program's own pages"));
    return TRUE;
  }
  // The text is allocated by JavaScriptCore and freed with g_free once parsed. A null result is
  // parsed as empty text.
  char* text = jsc_value_to_json(value, 0);
  Result<PageMessage> message = read_page_message(text ? text : "");
  g_free(text);
  if (!message) {
    answer_now(error_envelope(message.error()));
    return TRUE;
  }
  const std::string kind = std::move(message->kind);
  const std::string cmd = std::move(message->cmd);
  Json args = std::move(message->args);

  if (kind == "invoke") {
    auto responder = std::make_shared<ReplyResponder>(shell.queue, reply, jsc_value_get_context(value));
    PageCall call(window.label(), cmd, std::move(args), responder);
    // Drops the local reference so that it does not delay the destructor, which settles the
    // promise when the last holder lets go unanswered.
    responder.reset();
    // A command body that throws is answered by the dispatcher; the event loop goes on.
    bool recognised = shell.invoke_handler && shell.invoke_handler(call);
    if (!recognised) call.reject("Command " + cmd + " not found");
    return TRUE;
  }
  if (kind == "shell") {
    // The grant is checked against the calling window's label and page, before anything of the
    // command runs.
    if (auto granted = config::check_shell_command(window.label(), uri, cmd, args); !granted) {
      answer_now(error_envelope(granted.error()));
      return TRUE;
    }
    Result<Json> r = err("shell command " + cmd + " failed");
    // An exception must not travel through the C frames of GLib that called this handler, so it
    // becomes an error envelope with the command's name in front.
    try {
      r = run_shell_command(shell, window, cmd, args);
    } catch (const std::exception& e) {
      r = err(cmd + ": " + e.what());
    }
    answer_now(r ? ok_envelope(*r) : error_envelope(r.error()));
    return TRUE;
  }
  answer_now(error_envelope("malformed page message: unknown kind " + kind));
  return TRUE;
}

}  // namespace

std::string to_js(const Json& value) { return dump_lossy(value); }

// The context is owned by the signal connection, whose destroy notifier deletes it. It holds plain
// pointers, so the shell and the window must outlive the connection.
void connect_bridge(GtkShell::Impl& shell, GtkShellWindow& window, WebKitUserContentManager* manager) {
  auto* ctx = new BridgeContext{&shell, &window};
  // The signal's detail must equal the name registered below, or messages would not reach
  // on_message. Connecting before registering leaves no moment in which a page can post without a
  // receiver.
  std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  g_signal_connect_data(
      manager, signal.c_str(), G_CALLBACK(on_message), ctx,
      [](gpointer data, GClosure*) { delete static_cast<BridgeContext*>(data); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
}

}  // namespace orlu::shell::gtk
