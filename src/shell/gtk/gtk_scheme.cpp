// The pages' local origin: every request of both windows is answered from the asset table,
// with the page security policy on every response.
#include <libsoup/soup.h>

#include "config/permissions.hpp"
#include "shell/gtk/gtk_window.hpp"

namespace orlu::shell::gtk {

namespace {

// Answers one request with the body, status and headers given. The body is taken by value because
// WebKit may read it after this function has returned.
void respond(WebKitURISchemeRequest* request, const std::string& policy, int status, const char* reason,
             std::string body, std::string_view content_type) {
  auto* owned = new std::string(std::move(body));
  gsize size = owned->size();
  // The bytes own the string from here and delete it with their last reference. The stream holds
  // its own reference, so dropping ours below does not free the body.
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  // The response property gets the bare type, the header the full value: "text/plain;
  // charset=utf-8" becomes "text/plain" here. Without a semicolon find() gives npos and the whole
  // text is kept.
  std::string mime(content_type.substr(0, content_type.find(';')));
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(content_type).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  auto& shell = *static_cast<GtkShell::Impl*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  if (!uri || !config::is_app_page(uri)) {
    respond(request, shell.page_policy, 404, "Not Found", "not found", "text/plain; charset=utf-8");
    return;
  }
  // A null or empty path counts as "/", which then becomes "/index.html". The asset lookup and the
  // content type below both use this final path.
  std::string path = raw_path && *raw_path ? raw_path : "/";
  if (path == "/") path = "/index.html";
  const config::AssetEntry* entry = shell.assets.find(path);
  if (!entry) {
    respond(request, shell.page_policy, 404, "Not Found", "not found", "text/plain; charset=utf-8");
    return;
  }
  auto bytes = config::decompress_asset(*entry);
  if (!bytes) {
    respond(request, shell.page_policy, 500, "Internal Server Error", bytes.error(), "text/plain; charset=utf-8");
    return;
  }
  respond(request, shell.page_policy, 200, "OK", std::move(*bytes), config::asset_content_type(path));
}

}  // namespace

// Must run before a page of this scheme is loaded in the context. The shell is handed over as a
// plain pointer with no destroy callback, so it has to outlive the requests; serve() reads
// page_policy from it anew for each one.
void register_page_scheme(GtkShell::Impl& shell, WebKitWebContext* context) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
  webkit_web_context_register_uri_scheme(context, kPageScheme, serve, &shell, nullptr);
}

}  // namespace orlu::shell::gtk
