#include "config/security_policy.hpp"

#include <cctype>

#include "config/settings.hpp"
#include "util/text.hpp"
#include "util/url.hpp"

namespace orlu::config {

namespace {

bool is_ip_literal(std::string_view host) {
  if (host.starts_with('[')) return true;
  for (char c : host)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.')) return false;
  return true;
}

}  // namespace

std::string backend_connect_sources(std::string_view url) {
  auto parts = url::split(url);
  if (!parts || parts->authority.empty()) return {};
  std::string scheme = text::ascii_lower(parts->scheme);
  std::string_view authority = parts->authority;
  if (scheme == "https") {
    std::string_view host = parts->host;
    // The wildcard goes one level up from the backend's host (project.example.co ->
    // *.example.co) but never up to a bare top-level domain: a two-label host or an address
    // is allowed exactly instead.
    std::string_view parent;
    if (!is_ip_literal(host)) {
      auto dot = host.find('.');
      if (dot != std::string_view::npos) parent = host.substr(dot + 1);
    }
    if (parent.empty() || parent.find('.') == std::string_view::npos) {
      return "https://" + std::string(authority) + " wss://" + std::string(authority);
    }
    return "https://*." + std::string(parent) + " wss://*." + std::string(parent);
  }
  return scheme + "://" + std::string(authority) + " ws://" + std::string(authority);
}

std::string content_security_policy() {
  // This shell's channels are not network origins: page calls travel as script messages and
  // the pages load from the shell's own scheme, which 'self' covers. So connect-src and
  // img-src carry no loopback channel origins.
  std::string connect = "'self'";
  std::string backend = backend_connect_sources(backend_settings().url);
  if (!backend.empty()) connect += " " + backend;
  return "default-src 'self'; connect-src " + connect +
         "; img-src 'self' data:; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
         "object-src 'none'; base-uri 'self'; frame-ancestors 'none'";
}

UpdaterSettings updater_settings() { return {{update_endpoint()}, update_pubkey()}; }

}  // namespace orlu::config
