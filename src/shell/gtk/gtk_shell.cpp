#include "shell/gtk/gtk_shell.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>

#include "config/builtin_config.hpp"
#include "platform/private_dir.hpp"
#include "shell/gtk/gtk_hotkeys.hpp"
#include "shell/gtk/gtk_tray.hpp"
#include "shell/gtk/gtk_window.hpp"

namespace orlu::shell {

using gtk::GtkShellWindow;

namespace gtk {

void MainQueue::post(std::function<void()> work) {
  auto* boxed = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace gtk

// --- Impl ---

namespace {
// What the one web process of both pages may hold before it starts giving memory back.
constexpr guint kWebProcessMemoryLimitMb = 200;
}  // namespace

GtkShell::Impl::Impl(GtkShell& self, const config::BuiltinConfig& config, const config::AssetTable& assets)
    : self(self), config(config), assets(assets) {}

GtkShell::Impl::~Impl() = default;

GtkShellWindow* GtkShell::Impl::find(std::string_view label) const {
  std::lock_guard lock(windows_mu);
  for (const auto& w : windows)
    if (w->label() == label && !w->closed()) return w.get();
  return nullptr;
}

std::vector<GtkShellWindow*> GtkShell::Impl::open_windows() const {
  std::lock_guard lock(windows_mu);
  std::vector<GtkShellWindow*> out;
  for (const auto& w : windows)
    if (!w->closed()) out.push_back(w.get());
  return out;
}

namespace {
// A bench replays what the pages were told offline: with ORLU_BENCH_EVENTS naming a file,
// every event goes there as one JSON line with the wall-clock milliseconds it was sent at.
void record_event(const std::string& event, const Json& payload) {
  static const char* file = std::getenv("ORLU_BENCH_EVENTS");
  if (!file || !*file) return;
  static std::mutex mu;
  std::lock_guard lock(mu);
  static std::ofstream out(file, std::ios::app);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  out << Json{{"at", ms.count()}, {"event", event}, {"payload", payload}}.dump(-1, ' ', false,
                                                                               Json::error_handler_t::replace)
      << '\n'
      << std::flush;
}
}  // namespace

void GtkShell::Impl::emit_now(const std::string* label, const std::string& event, const Json& payload) {
  record_event(event, payload);
  std::string name = gtk::to_js(Json(event));
  std::string json = gtk::to_js(payload);
  for (GtkShellWindow* w : open_windows())
    if (!label || w->label() == *label) w->dispatch_event_now(name, json);
}

void GtkShell::Impl::init_context() {
  std::filesystem::path data = std::filesystem::path(g_get_user_data_dir()) / config.identifier / "webview";
  std::filesystem::path cache = std::filesystem::path(g_get_user_cache_dir()) / config.identifier / "webview";
  // The pages' storage holds the player's session tokens: the program's folders are the
  // player's alone, those of older versions too, before the web process writes a thing.
  for (const auto& dir : {data.parent_path(), data, cache.parent_path(), cache}) {
    if (auto made = platform::make_private_dir(dir); !made)
      std::cerr << "[app] could not make " << dir.string() << " private: " << made.error() << '\n';
  }
  // One persistent store for both windows: what one page keeps in local storage the other
  // reads, and it outlives the process.
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  // The web process gives back its caches and collects garbage early once it grows past a
  // share of this limit, instead of keeping all it ever touched until the machine runs
  // short. Nothing is killed: the kill threshold stays off.
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, kWebProcessMemoryLimitMb);
  // Strict first: the conservative share must stay below the strict one at every step, and
  // the default strict share (0.5) would refuse a conservative 0.5.
  webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.8);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.5);
  webkit_memory_pressure_settings_set_poll_interval(pressure, 5);
  context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                            "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  g_object_unref(manager);
  // Two small pages: the document-viewer cache model keeps the memory caches small. An
  // opaque page gains nothing from accelerated compositing but its GL buffers; a
  // transparent one keeps it, since only the compositor path clears what its page removed.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Until it is first shown the overlay paints nowhere, and the compositor path would only
  // bring the GL stack into the web process at start: its set-up costs the start about a
  // second on a busy machine, and its buffers the memory, for a player who may never open
  // the overlay. It is switched on before the first show.
  transparent_settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(transparent_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  page_policy = config.csp;
  gtk::register_page_scheme(*this, context);
}

void GtkShell::Impl::composite_transparent_views() {
  if (transparent_composited) return;
  transparent_composited = true;
  webkit_settings_set_hardware_acceleration_policy(transparent_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
}

Outcome GtkShell::Impl::create_windows() {
  if (!config.icon.rgba.empty() && config.icon.rgba.size() >= size_t(config.icon.width) * config.icon.height * 4) {
    GBytes* bytes = g_bytes_new(config.icon.rgba.data(), config.icon.rgba.size());
    GdkPixbuf* icon =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(config.icon.width),
                                  static_cast<int>(config.icon.height), static_cast<int>(config.icon.width * 4));
    g_bytes_unref(bytes);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }
  for (const auto& def : config.windows) {
    auto w = std::make_unique<GtkShellWindow>(*this, def);
    GtkShellWindow* raw = w.get();
    {
      std::lock_guard lock(windows_mu);
      windows.push_back(std::move(w));
    }
    if (auto s = raw->create_now(); !s) return s;
  }
  return {};
}

// --- GtkShell ---

GtkShell::GtkShell(const config::BuiltinConfig& config, const config::AssetTable& assets)
    : impl_(std::make_unique<Impl>(*this, config, assets)) {}

GtkShell::~GtkShell() = default;

Window* GtkShell::window(std::string_view label) { return impl_->find(label); }

Outcome GtkShell::emit(const std::string& event, const Json& payload) {
  if (impl_->queue.on_main()) {
    impl_->emit_now(nullptr, event, payload);
    return {};
  }
  if (!impl_->queue.running()) return err("the window event loop is not running");
  Impl* impl = impl_.get();
  impl_->queue.post([impl, event, payload] { impl->emit_now(nullptr, event, payload); });
  return {};
}

Outcome GtkShell::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  if (impl_->queue.on_main()) {
    impl_->emit_now(&label, event, payload);
    return {};
  }
  if (!impl_->queue.running()) return err("the window event loop is not running");
  Impl* impl = impl_.get();
  impl_->queue.post([impl, label, event, payload] { impl->emit_now(&label, event, payload); });
  return {};
}

void GtkShell::set_shortcut_handler(ShortcutHandler handler) {
  std::lock_guard lock(impl_->shortcut_mu);
  impl_->shortcut_handler = std::move(handler);
}

Outcome GtkShell::register_shortcut(const Shortcut& shortcut) {
  Impl* impl = impl_.get();
  return impl_->queue.call<Outcome>(
      [impl, shortcut]() -> Outcome {
        if (!impl->hotkeys) impl->hotkeys = std::make_unique<gtk::Hotkeys>(*impl);
        return impl->hotkeys->add(shortcut);
      },
      err("the window event loop is not running"));
}

Outcome GtkShell::create_tray(TraySpec spec) {
  Impl* impl = impl_.get();
  auto shared = std::make_shared<TraySpec>(std::move(spec));
  return impl_->queue.call<Outcome>(
      [impl, shared]() -> Outcome {
        if (!impl->tray) impl->tray = std::make_unique<gtk::Tray>(*impl);
        return impl->tray->create(std::move(*shared));
      },
      err("the window event loop is not running"));
}

Outcome GtkShell::activate_tray_item(const std::string& id) {
  Impl* impl = impl_.get();
  return impl_->queue.call<Outcome>(
      [impl, id]() -> Outcome {
        if (!impl->tray) return err("no tray icon");
        return impl->tray->activate(id);
      },
      err("the window event loop is not running"));
}

std::vector<std::string> GtkShell::tray_menu_labels() {
  Impl* impl = impl_.get();
  return impl_->queue.call<std::vector<std::string>>(
      [impl] {
        std::vector<std::string> out;
        if (!impl->tray || !impl->tray->menu) return out;
        GList* children = gtk_container_get_children(GTK_CONTAINER(impl->tray->menu));
        for (GList* c = children; c; c = c->next) {
          if (GTK_IS_SEPARATOR_MENU_ITEM(c->data))
            out.push_back("-");
          else
            out.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(c->data)));
        }
        g_list_free(children);
        return out;
      },
      {});
}

TrayProtocol GtkShell::tray_protocol() {
  Impl* impl = impl_.get();
  return impl_->queue.call<TrayProtocol>([impl] { return impl->tray ? impl->tray->protocol() : TrayProtocol::None; },
                                         TrayProtocol::None);
}

std::string GtkShell::tray_bus_name() {
  Impl* impl = impl_.get();
  return impl_->queue.call<std::string>(
      [impl] { return impl->tray && impl->tray->item ? impl->tray->item->bus_name() : std::string(); }, {});
}

std::optional<ScreenRect> GtkShell::tray_icon_area() {
  Impl* impl = impl_.get();
  return impl_->queue.call<std::optional<ScreenRect>>(
      [impl] { return impl->tray ? impl->tray->icon_area() : std::nullopt; }, std::nullopt);
}

bool GtkShell::tray_menu_shown() {
  Impl* impl = impl_.get();
  return impl_->queue.call<bool>([impl] { return impl->tray && impl->tray->menu_shown(); }, false);
}

std::optional<ScreenRect> GtkShell::tray_menu_item_area(const std::string& id) {
  Impl* impl = impl_.get();
  return impl_->queue.call<std::optional<ScreenRect>>(
      [impl, id] { return impl->tray ? impl->tray->menu_item_area(id) : std::nullopt; }, std::nullopt);
}

Outcome GtkShell::register_dialog_service() {
  // Dialogs need nothing but the display the windows are on.
  return impl_->queue.call<Outcome>(
      []() -> Outcome {
        if (!gdk_display_get_default()) return err("no display for dialogs");
        return {};
      },
      err("the window event loop is not running"));
}

namespace {

struct DialogState {
  std::function<void(DialogAnswer)> answer;
  bool answered = false;
};

void on_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* state = static_cast<DialogState*>(data);
  if (state->answered) return;
  state->answered = true;
  DialogAnswer a = DialogAnswer::Closed;
  switch (response) {
    case GTK_RESPONSE_ACCEPT: a = DialogAnswer::Accept; break;
    case GTK_RESPONSE_REJECT: a = DialogAnswer::Decline; break;
    case GTK_RESPONSE_OK: a = DialogAnswer::Ok; break;
    case GTK_RESPONSE_YES: a = DialogAnswer::Yes; break;
    default: a = DialogAnswer::Closed; break;
  }
  // The answer may start long work (a download); it never runs on the event loop.
  if (state->answer) std::thread([answer = std::move(state->answer), a] { answer(a); }).detach();
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

void GtkShell::show_message_dialog(MessageDialog dialog, std::function<void(DialogAnswer)> answer) {
  auto work = [dialog = std::move(dialog), answer = std::move(answer)]() mutable {
    GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                                          GTK_BUTTONS_NONE, "%s", dialog.message.c_str());
    gtk_window_set_title(GTK_WINDOW(d), dialog.title.c_str());
    if (dialog.accept_label.empty() && dialog.decline_label.empty()) {
      gtk_dialog_add_button(GTK_DIALOG(d), "OK", GTK_RESPONSE_OK);
      gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
    } else {
      if (!dialog.decline_label.empty())
        gtk_dialog_add_button(GTK_DIALOG(d), dialog.decline_label.c_str(), GTK_RESPONSE_REJECT);
      gtk_dialog_add_button(GTK_DIALOG(d), dialog.accept_label.empty() ? "OK" : dialog.accept_label.c_str(),
                            GTK_RESPONSE_ACCEPT);
      gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
    }
    gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);
    auto* state = new DialogState{std::move(answer)};
    g_signal_connect_data(
        d, "response", G_CALLBACK(on_dialog_response), state,
        [](gpointer p, GClosure*) { delete static_cast<DialogState*>(p); }, GConnectFlags(0));
    gtk_widget_show_all(d);
  };
  if (impl_->queue.on_main())
    work();
  else
    impl_->queue.post(std::move(work));
}

Result<std::filesystem::path> GtkShell::app_local_data_dir() {
  const char* base = g_get_user_data_dir();
  if (!base || !*base) return err("no user data folder");
  return std::filesystem::path(base) / impl_->config.identifier;
}

void GtkShell::run_on_main(std::function<void()> work) {
  if (impl_->queue.on_main())
    work();
  else
    impl_->queue.post(std::move(work));
}

void GtkShell::exit(int code) {
  impl_->exit_code = code;
  run_on_main([] {
    if (gtk_main_level() > 0) gtk_main_quit();
  });
}

Outcome GtkShell::open_external(const std::string& target) {
  // Handed over as one argument, never through a shell; a leading dash would be an option.
  if (target.empty() || target.front() == '-') return err("open: refused target " + target);
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(target.c_str()), nullptr};
  GError* error = nullptr;
  gboolean ok =
      g_spawn_async(nullptr, argv, nullptr,
                    GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                    nullptr, nullptr, &error);
  if (!ok) {
    std::string reason = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return err("open: " + reason);
  }
  return {};
}

std::string GtkShell::app_version() const { return impl_->config.version_text; }

Result<int> GtkShell::run(const ShellStart& start) {
  impl_->queue.set_main_thread();
  // The windows' class name and the tray's id follow the program's own name.
  g_set_prgname(impl_->config.package.crate_name.c_str());
  gdk_set_allowed_backends("x11");
  // The web process paints page tiles with the CPU and uses GL only to put the layers
  // together. On a machine without a GPU, painting through software GL keeps large texture
  // and cache pools alive (about 60 MB for our two small pages); on one with a GPU the
  // pages are too simple for GPU painting to matter. The transparent overlay keeps its
  // composited layers, which are what clear the pixels of removed elements. A value the
  // user set is kept.
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  // The pages are interfaces, not computations: their scripts gain nothing that a player
  // would see from the optimizing compiler, which keeps about 20 MB of compiled code and
  // profiling data in the web process. The quick first compiler stays.
  g_setenv("JSC_useDFGJIT", "false", FALSE);
  // The scripts' heaps are a few tens of megabytes at most; the default growth of a small
  // heap lets it double before the next collection. A collection of such a heap takes a few
  // milliseconds, so growing by a quarter costs the pages nothing a player sees.
  g_setenv("JSC_smallHeapGrowthFactor", "1.25", FALSE);
  g_setenv("JSC_mediumHeapGrowthFactor", "1.2", FALSE);
  // The web process composites the overlay with software GL, whose full-screen textures
  // and buffers come from glibc's allocator on the compositor's threads: the same limits as
  // the program (see main), so what a closed layer freed goes back to the system. Only
  // the processes this one starts read it.
  g_setenv("GLIBC_TUNABLES",
           "glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=262144:glibc.malloc.trim_threshold=1048576", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) return err("cannot open the X11 display");
  g_set_application_name(impl_->config.product_name.c_str());
  impl_->invoke_handler = start.invoke_handler;
  impl_->queue.set_running(true);

  Impl* impl = impl_.get();
  SetupHook setup = start.setup;
  impl_->queue.post([impl, setup] {
    impl->init_context();
    Outcome s = impl->create_windows();
    if (s && setup) s = setup();
    if (!s) {
      impl->setup_error = s.error();
      gtk_main_quit();
    }
  });
  gtk_main();
  impl_->queue.set_running(false);
  if (impl_->setup_error) return err(*impl_->setup_error);
  return impl_->exit_code.load();
}

Result<Json> GtkShell::run_page_script(std::string_view label, const std::string& body, int timeout_ms) {
  struct Pending {
    std::promise<Result<Json>> promise;
  };
  auto pending = std::make_shared<Pending>();
  auto future = pending->promise.get_future();
  Impl* impl = impl_.get();
  std::string name(label);
  auto work = [impl, name, body, pending] {
    GtkShellWindow* w = impl->find(name);
    if (!w || !w->view()) {
      pending->promise.set_value(err("window " + name + " not found"));
      return;
    }
    std::string wrapped = "return JSON.stringify(await (async () => {\n" + body + "\n})() ?? null);";
    auto* holder = new std::shared_ptr<Pending>(pending);
    webkit_web_view_call_async_javascript_function(
        w->view(), wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<Pending>> p(static_cast<std::shared_ptr<Pending>*>(data));
          GError* error = nullptr;
          JSCValue* value =
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (!value) {
            (*p)->promise.set_value(err(error ? error->message : "script failed"));
            if (error) g_error_free(error);
            return;
          }
          char* text = jsc_value_to_string(value);
          Json parsed = Json::parse(text ? text : "null", nullptr, false);
          g_free(text);
          g_object_unref(value);
          if (parsed.is_discarded())
            (*p)->promise.set_value(err("script answered no JSON"));
          else
            (*p)->promise.set_value(parsed);
        },
        holder);
  };
  if (impl_->queue.on_main()) return err("run_page_script waits for the event loop: call it from another thread");
  if (!impl_->queue.running()) return err("the window event loop is not running");
  impl_->queue.post(work);
  if (future.wait_for(std::chrono::milliseconds(timeout_ms)) != std::future_status::ready)
    return err("page script timed out");
  return future.get();
}

std::unique_ptr<Shell> make_gtk_shell(const config::BuiltinConfig& config, const config::AssetTable& assets) {
  return std::make_unique<GtkShell>(config, assets);
}

}  // namespace orlu::shell
