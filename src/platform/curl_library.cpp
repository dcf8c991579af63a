/*
 * Looks up the libcurl functions by name at run time and gathers their addresses in one table. The
 * first call to the accessor does the loading, and later calls go through the same stored result,
 * which carries either the filled table or the error text.
 */
#include "platform/curl_library.hpp"

#include "platform/runtime_library.hpp"

namespace orlu::http {

namespace {

Opened<CurlLibrary> open_library() {
  RuntimeLibrary from("the HTTPS library libcurl.so.4", "libcurl.so.4", "curl_easy_init");
  Opened<CurlLibrary> o;
  // An alias into the result, so each lookup below fills the table that is returned.
  CurlLibrary& l = o.table;
  from.need(l.global_init, "curl_global_init");
  from.need(l.global_cleanup, "curl_global_cleanup");
  from.need(l.easy_init, "curl_easy_init");
  from.need(l.easy_cleanup, "curl_easy_cleanup");
  from.need(l.easy_reset, "curl_easy_reset");
  from.need(l.easy_setopt, "curl_easy_setopt");
  from.need(l.easy_getinfo, "curl_easy_getinfo");
  from.need(l.easy_strerror, "curl_easy_strerror");
  from.need(l.slist_append, "curl_slist_append");
  from.need(l.slist_free_all, "curl_slist_free_all");
  from.need(l.multi_init, "curl_multi_init");
  from.need(l.multi_cleanup, "curl_multi_cleanup");
  from.need(l.multi_add_handle, "curl_multi_add_handle");
  from.need(l.multi_remove_handle, "curl_multi_remove_handle");
  from.need(l.multi_perform, "curl_multi_perform");
  from.need(l.multi_poll, "curl_multi_poll");
  from.need(l.multi_wakeup, "curl_multi_wakeup");
  from.need(l.multi_info_read, "curl_multi_info_read");
  o.error = from.error();
  return o;
}

}  // namespace

const CurlLibrary* curl_library(std::string& why) {
  // Initialised once even when several threads arrive together. A failed opening is kept too, so
  // it is not tried again in this process.
  static const auto opened = open_library();
  return usable(opened, why);
}

}  // namespace orlu::http
