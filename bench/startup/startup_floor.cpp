// The floor of the start-up benchmark: one window, one web view, one blank page served from
// a custom scheme like the program's own, whose script sends one message that is answered.
// It prints the monotonic clock when the answer goes back, the moment the program's pages
// are also measured at, and exits.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>

namespace {

constexpr char kPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"></head><body><script>"
    "window.webkit.messageHandlers.floor.postMessage('ready');"
    "</script></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
  g_object_unref(stream);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "ok");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("floor answered %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stdout);
  // Let the answer reach the page before the loop ends.
  g_timeout_add(
      50,
      [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "orlu", serve, nullptr, nullptr);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-with-reply-received::floor", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "floor", nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "orlu://app/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
