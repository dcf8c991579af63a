// Preloaded into the program by bench/startup.mjs. It watches the page bridge from outside:
// when the host answers the first command that the main window's page sends once it has
// mounted (translator_stats) and the first of the overlay's (os_info), it appends the
// monotonic clock and the page's name to the file named by ORLU_STARTUP_PROBE. It also notes
// when the window event loop starts, when the web context is ready and when each page is
// asked for, so the time can be put down to a phase. The program itself is not changed.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <webkit2/webkit2.h>

// A command seen on its way in, waiting for its reply object to be taken.
static __thread const char* pending;
static WebKitScriptMessageReply* watched[2];
static const char* watched_page[2];
static int reported[2];

static void note(const char* page) {
  const char* file = getenv("ORLU_STARTUP_PROBE");
  if (!file) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  FILE* f = fopen(file, "a");
  if (!f) return;
  fprintf(f, "%s %lld\n", page, (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  fclose(f);
}

char* jsc_value_to_json(JSCValue* value, guint indent) {
  static char* (*real)(JSCValue*, guint);
  if (!real) real = (char* (*)(JSCValue*, guint))dlsym(RTLD_NEXT, "jsc_value_to_json");
  char* text = real(value, indent);
  if (text && strstr(text, "\"invoke\"")) {
    if (strstr(text, "\"translator_stats\""))
      pending = "main";
    else if (strstr(text, "\"os_info\""))
      pending = "overlay";
    // The first command of each page on its way in: what comes after it is the host's.
    static int sent[2];
    if (pending) {
      int slot = strcmp(pending, "main") == 0 ? 0 : 1;
      if (!sent[slot]++) note(slot == 0 ? "asked-main" : "asked-overlay");
    }
  }
  return text;
}

WebKitScriptMessageReply* webkit_script_message_reply_ref(WebKitScriptMessageReply* reply) {
  static WebKitScriptMessageReply* (*real)(WebKitScriptMessageReply*);
  if (!real)
    real =
        (WebKitScriptMessageReply * (*)(WebKitScriptMessageReply*)) dlsym(RTLD_NEXT, "webkit_script_message_reply_ref");
  if (pending) {
    int slot = strcmp(pending, "main") == 0 ? 0 : 1;
    if (!watched[slot] && !reported[slot]) {
      watched[slot] = reply;
      watched_page[slot] = pending;
    }
    pending = NULL;
  }
  return real(reply);
}

void webkit_script_message_reply_return_value(WebKitScriptMessageReply* reply, JSCValue* value) {
  static void (*real)(WebKitScriptMessageReply*, JSCValue*);
  if (!real)
    real = (void (*)(WebKitScriptMessageReply*, JSCValue*))dlsym(RTLD_NEXT, "webkit_script_message_reply_return_value");
  real(reply, value);
  for (int i = 0; i < 2; i++) {
    if (watched[i] == reply && !reported[i]) {
      reported[i] = 1;
      watched[i] = NULL;
      note(watched_page[i]);
    }
  }
}

void gtk_main(void) {
  static void (*real)(void);
  if (!real) real = (void (*)(void))dlsym(RTLD_NEXT, "gtk_main");
  note("loop");
  real();
}

void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  static void (*real)(WebKitWebView*, const gchar*);
  if (!real) real = (void (*)(WebKitWebView*, const gchar*))dlsym(RTLD_NEXT, "webkit_web_view_load_uri");
  note(strstr(uri, "overlay") ? "load-overlay" : "load-main");
  real(view, uri);
}

void webkit_web_context_register_uri_scheme(WebKitWebContext* context, const gchar* scheme,
                                            WebKitURISchemeRequestCallback callback, gpointer data,
                                            GDestroyNotify destroy) {
  static void (*real)(WebKitWebContext*, const gchar*, WebKitURISchemeRequestCallback, gpointer, GDestroyNotify);
  if (!real)
    real = (void (*)(WebKitWebContext*, const gchar*, WebKitURISchemeRequestCallback, gpointer, GDestroyNotify))dlsym(
        RTLD_NEXT, "webkit_web_context_register_uri_scheme");
  note("context");
  real(context, scheme, callback, data, destroy);
}

// Each file the pages ask for, when the host answers it: the gaps between them show how
// long a page spent on one file before it asked for the next.
void webkit_uri_scheme_request_finish_with_response(WebKitURISchemeRequest* request,
                                                    WebKitURISchemeResponse* response) {
  static void (*real)(WebKitURISchemeRequest*, WebKitURISchemeResponse*);
  if (!real)
    real = (void (*)(WebKitURISchemeRequest*, WebKitURISchemeResponse*))dlsym(
        RTLD_NEXT, "webkit_uri_scheme_request_finish_with_response");
  const char* path = webkit_uri_scheme_request_get_path(request);
  char key[160];
  snprintf(key, sizeof key, "served:%s", path ? path : "?");
  note(key);
  real(request, response);
}

// The first call into WebKit's web context: what comes before it is the program's own start.
WebKitWebsiteDataManager* webkit_website_data_manager_new(const gchar* first_option_name, ...) {
  note("webkit");
  va_list args;
  va_start(args, first_option_name);
  GObject* manager = g_object_new_valist(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, first_option_name, args);
  va_end(args);
  return WEBKIT_WEBSITE_DATA_MANAGER(manager);
}
