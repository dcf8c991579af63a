#pragma once
// Build-time settings (CMake cache variables), gathered in one place.
#include <string>

namespace orlu::config {

struct BackendSettings {
  std::string url;              // base URL without trailing slash requirements
  std::string publishable_key;  // the project's publishable client key
};

BackendSettings backend_settings();
std::string update_endpoint();
std::string update_pubkey();
std::string gemini_api_base();

}  // namespace orlu::config
