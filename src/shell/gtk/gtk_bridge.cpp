// The page side of the shell: page calls arrive as script messages with a reply and are
// answered with an envelope, {ok, value} or {ok: false, error}.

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
  ReplyResponder(MainQueue& queue, WebKitScriptMessageReply* reply, JSCContext* context)
      : queue_(queue), reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

  ~ReplyResponder() override {
    if (!answered_.exchange(true)) send(error_envelope("the command ended without an answer"));
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    auto release = [reply, context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    if (queue_.on_main()) release();
    else queue_.post(release);
  }

  void resolve(const Json& value) override {
    if (!answered_.exchange(true)) send(ok_envelope(value));
  }
  void reject(const std::string& error) override {
    if (!answered_.exchange(true)) send(error_envelope(error));
  }

 private:
  void send(const Json& envelope) {
    std::string text = to_js(envelope);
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
    if (queue_.on_main()) deliver();
    else queue_.post(deliver);
  }

  MainQueue& queue_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

Json point_json(Point p) { return Json{{"x", p.x}, {"y", p.y}}; }
Json size_json(Size s) { return Json{{"width", s.width}, {"height", s.height}}; }
Json monitor_json(const Monitor& m) {
  return Json{{"position", point_json(m.position)}, {"size", size_json(m.size)}, {"scale_factor", m.scale_factor}};
}
Json monitor_json(GdkMonitor* m) {
  if (!m) return nullptr;
  GdkRectangle r;
  gdk_monitor_get_geometry(m, &r);
  int scale = gdk_monitor_get_scale_factor(m);
  return monitor_json(Monitor{{r.x * scale, r.y * scale},
                              {static_cast<uint32_t>(r.width * scale), static_cast<uint32_t>(r.height * scale)},
                              static_cast<double>(scale)});
}

Result<Json> from(Outcome o) {
  if (!o) return err(o.error());
  return Json(nullptr);
}

template <class T>
Result<Json> from(Result<T> r, Json (*convert)(T)) {
  if (!r) return err(r.error());
  return convert(*r);
}

Result<std::string> string_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string())
    return err(std::string("missing string argument ") + key);
  return args[key].get<std::string>();
}

// The shell's own commands, already checked against the grants. GTK thread.
Result<Json> run_shell_command(GtkShell::Impl& shell, GtkShellWindow& caller, const std::string& name,
                               const Json& args) {
  if (name == "app.name") return Json(shell.config.product_name);
  if (name == "app.version") return Json(shell.config.version_text);
  if (name == "app.identifier") return Json(shell.config.identifier);
  if (name == "window.label") return Json(caller.label());
  if (name == "event.emit") {
    auto event = string_arg(args, "event");
    if (!event) return err(event.error());
    shell.emit_now(nullptr, *event, args.contains("payload") ? args["payload"] : Json(nullptr));
    return Json(nullptr);
  }
  if (name == "event.emit_to") {
    auto target = string_arg(args, "target");
    if (!target) return err(target.error());
    auto event = string_arg(args, "event");
    if (!event) return err(event.error());
    shell.emit_now(&*target, *event, args.contains("payload") ? args["payload"] : Json(nullptr));
    return Json(nullptr);
  }
  if (name == "opener.open_url") {
    auto url = string_arg(args, "url");
    if (!url) return err(url.error());
    return from(shell.self.open_external(*url));
  }
  if (name == "window.available_monitors") {
    Json list = Json::array();
    GdkDisplay* display = gdk_display_get_default();
    for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i)
      list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return list;
  }

  GtkShellWindow* target = &caller;
  if (args.is_object() && args.contains("label")) {
    if (!args["label"].is_string()) return err("label must be a string");
    target = shell.find(args["label"].get_ref<const std::string&>());
    if (!target) return err("window " + args["label"].get<std::string>() + " not found");
  }
  GtkShellWindow& w = *target;
  if (w.closed() || !w.gtk_window()) return err("window " + w.label() + " is closed");
  GtkWindow* gw = w.gtk_window();
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(gw));
  int scale = w.scale_now();
  auto state = [&] { return native ? gdk_window_get_state(native) : GdkWindowState(0); };

  if (name == "window.show") return from(w.show_now());
  if (name == "window.hide") return from(w.hide());
  if (name == "window.close") {
    w.request_close_now();
    return Json(nullptr);
  }
  using WindowOp = void (*)(GtkWindow*);
  static const std::pair<std::string_view, WindowOp> plain_ops[] = {
      {"window.minimize", gtk_window_iconify},
      {"window.unminimize", gtk_window_deiconify},
      {"window.maximize", gtk_window_maximize},
      {"window.unmaximize", gtk_window_unmaximize},
      {"window.toggle_maximize",
       [](GtkWindow* g) { gtk_window_is_maximized(g) ? gtk_window_unmaximize(g) : gtk_window_maximize(g); }},
  };
  for (const auto& [op, run] : plain_ops) {
    if (name == op) {
      run(gw);
      return Json(nullptr);
    }
  }
  if (name == "window.set_focus") return from(w.set_focus_now());
  if (name == "window.start_dragging") return from(w.start_dragging_now());
  if (name == "window.is_maximized") return Json(static_cast<bool>(gtk_window_is_maximized(gw)));
  if (name == "window.is_minimized") return Json((state() & GDK_WINDOW_STATE_ICONIFIED) != 0);
  if (name == "window.is_fullscreen") return Json((state() & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  if (name == "window.is_visible") return Json(static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(gw))));
  if (name == "window.is_focused") return Json(static_cast<bool>(gtk_window_is_active(gw)));
  if (name == "window.outer_position") return from<Point>(w.outer_position_now(), point_json);
  if (name == "window.outer_size") return from<Size>(w.outer_size_now(), size_json);
  if (name == "window.inner_position") {
    if (!native) return err("window " + w.label() + " has no native window");
    int x = 0, y = 0;
    gdk_window_get_origin(native, &x, &y);
    return point_json({x * scale, y * scale});
  }
  if (name == "window.inner_size") {
    int width = gtk_widget_get_allocated_width(GTK_WIDGET(gw)), height = gtk_widget_get_allocated_height(GTK_WIDGET(gw));
    return size_json({static_cast<uint32_t>(width * scale), static_cast<uint32_t>(height * scale)});
  }
  if (name == "window.scale_factor") return Json(static_cast<double>(scale));
  if (name == "window.title") {
    const char* title = gtk_window_get_title(gw);
    return Json(title ? title : "");
  }
  if (name == "window.primary_monitor") {
    auto m = w.primary_monitor_now();
    if (!m) return err(m.error());
    return *m ? monitor_json(**m) : Json(nullptr);
  }
  if (name == "window.current_monitor") {
    if (!native) return Json(nullptr);
    return monitor_json(gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(gw)), native));
  }
  return err("shell command " + name + " not found");
}

struct BridgeContext {
  GtkShell::Impl* shell;
  GtkShellWindow* window;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* ctx = static_cast<BridgeContext*>(data);
  GtkShell::Impl& shell = *ctx->shell;
  GtkShellWindow& window = *ctx->window;
  auto answer_now = [&](const Json& envelope) {
    JSCValue* v = jsc_value_new_from_json(jsc_value_get_context(value), to_js(envelope).c_str());
    webkit_script_message_reply_return_value(reply, v);
    g_object_unref(v);
  };

  std::string uri = window.page_uri_now();
  if (!config::is_app_page(uri)) {
    answer_now(error_envelope("page calls are only answered for the program's own pages"));
    return TRUE;
  }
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
    responder.reset();
    // A command body that throws is answered by the dispatcher; the event loop goes on.
    bool recognised = shell.invoke_handler && shell.invoke_handler(call);
    if (!recognised) call.reject("Command " + cmd + " not found");
    return TRUE;
  }
  if (kind == "shell") {
    if (auto granted = config::check_shell_command(window.label(), uri, cmd, args); !granted) {
      answer_now(error_envelope(granted.error()));
      return TRUE;
    }
    Result<Json> r = err("shell command " + cmd + " failed");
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

void connect_bridge(GtkShell::Impl& shell, GtkShellWindow& window, WebKitUserContentManager* manager) {
  auto* ctx = new BridgeContext{&shell, &window};
  std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_message), ctx,
                        [](gpointer data, GClosure*) { delete static_cast<BridgeContext*>(data); },
                        GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
}

}  // namespace orlu::shell::gtk
