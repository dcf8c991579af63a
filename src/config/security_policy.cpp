#include "config/security_policy.hpp"

#include "config/settings.hpp"

namespace orlu::config {

namespace {

// The sources that let the pages reach the backend: a wildcard over the backend's service
// domain for HTTPS and secure WebSockets; a plain loopback backend (development) gets its
// own origin for HTTP and WebSockets instead.
std::string backend_sources(const std::string& url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return {};
  std::string scheme = url.substr(0, scheme_end);
  std::string rest = url.substr(scheme_end + 3);
  std::string authority = rest.substr(0, rest.find('/'));
  if (scheme == "https") {
    std::string host = authority.substr(0, authority.find(':'));
    auto dot = host.find('.');
    std::string domain = dot == std::string::npos ? host : host.substr(dot + 1);
    return "https://*." + domain + " wss://*." + domain;
  }
  return scheme + "://" + authority + " ws://" + authority;
}

}  // namespace

std::string content_security_policy() {
  std::string connect = "'self' ipc: http://ipc.localhost";
  std::string backend = backend_sources(backend_settings().url);
  if (!backend.empty()) connect += " " + backend;
  return "default-src 'self'; connect-src " + connect +
         "; img-src 'self' data: asset: http://asset.localhost; script-src 'self'; style-src 'self' "
         "'unsafe-inline'; font-src 'self' data:; object-src 'none'; base-uri 'self'; frame-ancestors 'none'";
}

UpdaterSettings updater_settings() { return {{update_endpoint()}, update_pubkey()}; }

}  // namespace orlu::config
