#include "config/permissions.hpp"

#include <algorithm>

namespace orlu::config {

bool is_app_page(std::string_view uri) {
  if (!uri.starts_with(kAppOrigin)) return false;
  // "orlu://app" must not be the prefix of a different authority such as "orlu://app.evil".
  return uri.size() == kAppOrigin.size() || uri[kAppOrigin.size()] == '/';
}

bool is_granted_window(std::string_view label) { return label == "main" || label == "overlay"; }

const std::vector<std::string_view>& granted_shell_commands() {
  // Only what the pages send: a query or command they never use is one more way in for a
  // page that has been tampered with, and nothing to keep working.
  static const std::vector<std::string_view> commands = {
      // The title bar's version.
      "app.version",
      // Events between the windows.
      "event.emit", "event.emit_to",
      // The title bar and the showing, hiding and focusing of the windows.
      "window.close", "window.hide", "window.is_maximized", "window.maximize", "window.minimize", "window.set_focus",
      "window.show", "window.start_dragging", "window.toggle_maximize", "window.unmaximize", "window.unminimize",
      // The opener, within its URL scopes.
      "opener.open_url"};
  return commands;
}

const std::vector<std::string_view>& opener_url_patterns() {
  static const std::vector<std::string_view> patterns = {"mailto:*", "tel:*", "http://*", "https://*", "ms-settings:*"};
  return patterns;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative match with one backtrack point: linear in practice, no recursion on input.
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool opener_url_allowed(std::string_view url) {
  // Control characters have no place in an address handed to another program.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f) return false;
  const auto& patterns = opener_url_patterns();
  return std::any_of(patterns.begin(), patterns.end(), [&](std::string_view p) { return glob_match(p, url); });
}

Outcome check_shell_command(std::string_view window_label, std::string_view page_uri, std::string_view name,
                            const Json& args) {
  std::string refused = "shell command " + std::string(name) + " not allowed";
  if (!is_granted_window(window_label) || !is_app_page(page_uri)) return err(refused);
  const auto& granted = granted_shell_commands();
  if (std::find(granted.begin(), granted.end(), name) == granted.end()) return err(refused);
  if (name == "opener.open_url") {
    const Json* url = args.is_object() && args.contains("url") ? &args["url"] : nullptr;
    if (!url || !url->is_string()) return err("opener.open_url: missing url");
    if (!opener_url_allowed(url->get_ref<const std::string&>()))
      return err("opener.open_url: url not allowed: " + url->get<std::string>());
  }
  return {};
}

bool link_opens_externally(const LinkClick& c) {
  if (c.mouse_button != 1 || c.alt || c.meta) return false;
  if (!c.new_tab && !c.ctrl && !c.shift) return false;
  for (std::string_view scheme : {"http:", "https:", "mailto:", "tel:"})
    if (c.url.starts_with(scheme)) return opener_url_allowed(c.url);
  return false;
}

}  // namespace orlu::config
