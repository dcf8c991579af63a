#pragma once
// The page security policy, the shell commands granted to the pages, and the updater settings.
#include <string>
#include <string_view>

#include "config/builtin_config.hpp"

namespace orlu::config {

// The Content-Security-Policy text sent with every page.
std::string content_security_policy();

UpdaterSettings updater_settings();

}  // namespace orlu::config
