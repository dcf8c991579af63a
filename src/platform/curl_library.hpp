#pragma once
// libcurl is opened when the first request is made, not when the program starts: with the
// TLS, SSH, LDAP and Kerberos libraries it brings, mapping and relocating it held back the
// first window by about ten milliseconds at every start.
#include <curl/curl.h>

#include <string>

namespace orlu::http {

struct CurlLibrary {
  decltype(&curl_global_init) global_init;
  decltype(&curl_global_cleanup) global_cleanup;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_reset) easy_reset;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_wakeup) multi_wakeup;
  decltype(&curl_multi_info_read) multi_info_read;
};

// The library, opened on the first call from whichever thread makes it; the same table on
// every later call. A process that already has libcurl among its libraries (a program
// linked with it) is served by that one. Without it, or with one too old to have every
// function, nullptr, and `why` says which.
const CurlLibrary* curl_library(std::string& why);

}  // namespace orlu::http
