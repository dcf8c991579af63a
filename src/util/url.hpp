#pragma once
// Absolute addresses ("scheme://authority/path?query#fragment"): their parts, the check an
// address passes before a request goes to it, and the two ways the host builds one address
// from another.
#include <optional>
#include <string>
#include <string_view>

namespace orlu::url {

// Views into the address; nothing is decoded.
struct Parts {
  std::string_view scheme;     // before "://", as written
  std::string_view authority;  // up to the first '/', '?' or '#', user information included
  // The authority without user information and port. An IPv6 literal keeps its brackets;
  // an unclosed one gives an empty host.
  std::string_view host;
  std::optional<std::string_view> port;  // after the host's colon, when there is one
  std::string_view rest;                 // path, query and fragment
};

// nullopt when the text has no "://".
std::optional<Parts> split(std::string_view url);

// An address a request can go to: a scheme of letters (digits, '+', '-' and '.' after the
// first), no white space or control characters, a host, and one to five digits after a
// colon that asks for a port. Which scheme it is is for the caller to check.
bool parseable(std::string_view url);

// "https://" in any letter case.
bool is_https(std::string_view url);

// `base` without its trailing slashes, then `path`.
std::string join(std::string_view base, std::string_view path);

// A redirect's location resolved against the address it came from.
std::string resolve(std::string_view base, std::string_view location);

}  // namespace orlu::url
