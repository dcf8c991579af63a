/*
 * Cuts absolute addresses into parts and builds new ones by plain text search, with no decoding or
 * normalising. The split yields views into the caller's text, so that text must outlive the parts;
 * the syntax check runs on those parts, while joining and resolving search the raw text and return
 * strings of their own.
 */
#include "util/url.hpp"

#include "util/text.hpp"

namespace orlu::url {

std::optional<Parts> split(std::string_view url) {
  size_t sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  Parts p;
  p.scheme = url.substr(0, sep);
  std::string_view after = url.substr(sep + 3);
  size_t end = after.find_first_of("/?#");
  p.authority = after.substr(0, end);
  p.rest = end == std::string_view::npos ? std::string_view{} : after.substr(end);
  std::string_view host = p.authority;
  // The last '@' ends the user information, so "u@x@h:80" gives host "h" and port "80".
  if (size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  size_t colon;
  if (!host.empty() && host[0] == '[') {
    size_t close = host.find(']');
    if (close == std::string_view::npos) return p;  // no host
    // Colons inside the brackets belong to the address; one counts as the port's only directly
    // after ']'. In "[::1]:80" the bracket closes at 4 and the colon is at 5.
    colon = close + 1 < host.size() && host[close + 1] == ':' ? close + 1 : std::string_view::npos;
    p.host = host.substr(0, close + 1);
  } else {
    colon = host.find(':');
    p.host = host.substr(0, colon);
  }
  if (colon != std::string_view::npos) p.port = host.substr(colon + 1);
  return p;
}

bool parseable(std::string_view url) {
  auto parts = split(url);
  if (!parts || parts->scheme.empty()) return false;
  for (size_t i = 0; i < parts->scheme.size(); ++i) {
    char c = parts->scheme[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool later = i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
    if (!letter && !later) return false;
  }
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  if (parts->port) {
    if (parts->port->empty() || parts->port->size() > 5) return false;
    for (char c : *parts->port)
      if (c < '0' || c > '9') return false;
  }
  return !parts->host.empty();
}

bool is_https(std::string_view url) { return text::ascii_lower(url.substr(0, 8)) == "https://"; }

std::string join(std::string_view base, std::string_view path) {
  size_t end = base.size();
  while (end > 0 && base[end - 1] == '/') --end;
  std::string out(base.substr(0, end));
  out += path;
  return out;
}

std::string resolve(std::string_view base, std::string_view location) {
  if (location.find("://") != std::string_view::npos) return std::string(location);
  size_t scheme_end = base.find("://");
  size_t host_end = base.find('/', scheme_end + 3);
  std::string out(host_end == std::string_view::npos ? base : base.substr(0, host_end));  // the origin
  if (!location.empty() && location[0] == '/') {
    // "//host/path" keeps only the scheme.
    if (location.size() > 1 && location[1] == '/') out = std::string(base.substr(0, scheme_end + 1));
  } else {
    size_t last = base.rfind('/');
    if (last == std::string_view::npos || last < scheme_end + 3)
      out += '/';
    else
      out = std::string(base.substr(0, last + 1));
  }
  out += location;
  return out;
}

}  // namespace orlu::url
