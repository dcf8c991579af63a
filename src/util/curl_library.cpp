/*
 * Finds libcurl's functions at run time and serves them as one shared table of function pointers.
 * The first call to curl_library does the lookup through open_library, and its outcome is kept for
 * the rest of the process, so a failed load is not tried again. Callers get either a whole table
 * or null with the reason in `why`.
 */
#include "util/curl_library.hpp"

#include <dlfcn.h>

#include <type_traits>

namespace orlu::http {

namespace {

struct Opened {
  CurlLibrary lib{};
  std::string error;  // empty when lib is whole
};

Opened open_library() {
  Opened o;
  constexpr const char* kName = "libcurl.so.4";
  void* from = RTLD_DEFAULT;
  // One symbol decides for all: if it is already visible in the process, every lookup goes there
  // and nothing is loaded.
  if (!dlsym(RTLD_DEFAULT, "curl_easy_init")) {
    // Local: its symbols serve only the calls made through the table.
    from = dlopen(kName, RTLD_NOW | RTLD_LOCAL);
    if (!from) {
      const char* e = dlerror();
      o.error = std::string("the HTTPS library ") + kName + " cannot be loaded: " + (e ? e : "unknown error");
      return o;
    }
  }
  auto need = [&](auto& fn, const char* symbol) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(from, symbol));
    // Keeps the first missing symbol; later lookups still run but don't overwrite it.
    if (!fn && o.error.empty()) o.error = std::string("the HTTPS library ") + kName + " has no " + symbol;
  };
  CurlLibrary& l = o.lib;
  need(l.global_init, "curl_global_init");
  need(l.global_cleanup, "curl_global_cleanup");
  need(l.easy_init, "curl_easy_init");
  need(l.easy_cleanup, "curl_easy_cleanup");
  need(l.easy_reset, "curl_easy_reset");
  need(l.easy_setopt, "curl_easy_setopt");
  need(l.easy_getinfo, "curl_easy_getinfo");
  need(l.easy_strerror, "curl_easy_strerror");
  need(l.slist_append, "curl_slist_append");
  need(l.slist_free_all, "curl_slist_free_all");
  need(l.multi_init, "curl_multi_init");
  need(l.multi_cleanup, "curl_multi_cleanup");
  need(l.multi_add_handle, "curl_multi_add_handle");
  need(l.multi_remove_handle, "curl_multi_remove_handle");
  need(l.multi_perform, "curl_multi_perform");
  need(l.multi_poll, "curl_multi_poll");
  need(l.multi_wakeup, "curl_multi_wakeup");
  need(l.multi_info_read, "curl_multi_info_read");
  return o;
}

}  // namespace

const CurlLibrary* curl_library(std::string& why) {
  // Initialised once even when several threads make the first call together.
  static const Opened opened = open_library();
  if (!opened.error.empty()) {
    why = opened.error;
    return nullptr;
  }
  return &opened.lib;
}

}  // namespace orlu::http
