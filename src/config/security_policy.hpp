#pragma once
// The page security policy and the updater settings.
#include <string>
#include <string_view>

#include "config/builtin_config.hpp"

namespace orlu::config {

// The Content-Security-Policy text of both windows.
std::string content_security_policy();

// The connect-src sources that let the pages reach the backend at `base_url`: over HTTPS a
// wildcard for every host under the backend's service domain, for requests and for secure
// WebSockets; a plain-http backend (the local stand-in) gets its own origin for HTTP and
// WebSockets. Empty when the address has no scheme.
std::string backend_connect_sources(std::string_view base_url);

UpdaterSettings updater_settings();

}  // namespace orlu::config
