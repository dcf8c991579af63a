#pragma once
// What the pages may ask of the window shell itself (the version, events, window control,
// the opener). The host's own commands are not listed here: both windows
// always reach them, but only from the program's own pages.
#include <string>
#include <string_view>
#include <vector>

#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu::config {

// The one local origin both windows load their pages from.
inline constexpr std::string_view kAppOrigin = "orlu://app";

// true when the window's page address belongs to the program's own origin.
bool is_app_page(std::string_view page_uri);

// true for the windows the grants name ("main" and "overlay").
bool is_granted_window(std::string_view label);

// The shell commands granted to the pages, by name.
const std::vector<std::string_view>& granted_shell_commands();

// Checks one shell-command call of a page: the window, the page's origin, the command and,
// for the opener, the URL. Answers the refusal text when the call is not allowed.
Outcome check_shell_command(std::string_view window_label, std::string_view page_uri, std::string_view name,
                            const Json& args);

// The opener's scopes: "mailto:*", "tel:*", "http://*", "https://*" and "ms-settings:*".
const std::vector<std::string_view>& opener_url_patterns();
bool opener_url_allowed(std::string_view url);

// Pattern match where '*' stands for any run of characters, everything else for itself.
bool glob_match(std::string_view pattern, std::string_view text);

// A link click the page did not cancel opens in the system's handler, not in the webview,
// when it is a plain left click (no Meta or Alt) that targets a new tab or holds Ctrl or
// Shift, on an http, https, mailto or tel address.
struct LinkClick {
  std::string_view url;
  bool new_tab = false;
  int mouse_button = 1;
  bool ctrl = false, shift = false, alt = false, meta = false;
};
bool link_opens_externally(const LinkClick& click);

}  // namespace orlu::config
