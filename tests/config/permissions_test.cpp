/*
 * Runs tables of allowed and refused inputs through the permission checks: which shell command a
 * window's page may call, which addresses the opener takes, how glob patterns match, and which
 * link clicks leave the webview. Each function is called directly with plain values, so no window
 * is needed and the rows don't depend on each other. A shell command passes only if window, page
 * address, command and, for the opener, its arguments are all acceptable.
 */
#include <gtest/gtest.h>

#include "config/permissions.hpp"

namespace orlu::config {
namespace {

TEST(Permissions, ShellCommandsOfTheOwnPages) {
  const std::string page = "orlu://app/index.html";
  struct Case {
    const char* window;
    std::string uri;
    const char* command;
    // Matters here for opener.open_url: a missing url, a number in its place, or an array instead
    // of an object must give a refusal, not an exception.
    Json args;
    bool allowed;
  } cases[] = {
      {"main", page, "app.version", Json::object(), true},
      {"overlay", "orlu://app/overlay.html", "event.emit", Json::object(), true},
      {"overlay", "orlu://app/overlay.html", "event.emit_to", Json::object(), true},
      {"main", page, "window.start_dragging", Json::object(), true},
      {"main", page, "window.toggle_maximize", Json::object(), true},
      {"main", page, "window.is_maximized", Json::object(), true},
      {"overlay", "orlu://app/overlay.html", "window.set_focus", Json::object(), true},
      {"main", page, "opener.open_url", Json{{"url", "https://example.com/"}}, true},
      {"overlay", "orlu://app/overlay.html", "opener.open_url",
       Json{{"url", "ms-settings:regionlanguage-adddisplaylanguage"}}, true},
      // Host work, never the pages'.
      {"main", page, "dialog.message", Json::object(), false},
      {"main", page, "dialog.ask", Json::object(), false},
      {"main", page, "global_shortcut.register", Json::object(), false},
      {"main", page, "updater.check", Json::object(), false},
      {"main", page, "opener.open_path", Json{{"path", "/etc"}}, false},
      {"main", page, "window.create", Json::object(), false},
      {"main", page, "window.set_size", Json::object(), false},
      {"main", page, "window.set_position", Json::object(), false},
      {"main", page, "window.set_ignore_cursor_events", Json::object(), false},
      {"main", page, "", Json::object(), false},
      // Queries no page makes.
      {"main", page, "app.name", Json::object(), false},
      {"main", page, "window.label", Json::object(), false},
      {"main", page, "window.is_visible", Json::object(), false},
      {"main", page, "window.primary_monitor", Json::object(), false},
      {"main", page, "window.outer_position", Json::object(), false},
      // The opener's scopes.
      {"main", page, "opener.open_url", Json{{"url", "file:///etc/passwd"}}, false},
      {"main", page, "opener.open_url", Json{{"url", "javascript:alert(1)"}}, false},
      {"main", page, "opener.open_url", Json{{"url", 5}}, false},
      {"main", page, "opener.open_url", Json::object(), false},
      {"main", page, "opener.open_url", Json::array(), false},
      // Only the two windows, and only the program's own origin.
      {"settings", page, "app.version", Json::object(), false},
      {"main", "https://example.com/", "app.version", Json::object(), false},
      {"main", "orlu://app.example.com/index.html", "app.version", Json::object(), false},
      {"main", "orlu://other/index.html", "app.version", Json::object(), false},
      {"main", "", "app.version", Json::object(), false},
  };
  for (const auto& c : cases) {
    auto r = check_shell_command(c.window, c.uri, c.command, c.args);
    EXPECT_EQ(static_cast<bool>(r), c.allowed) << c.window << " " << c.uri << " " << c.command << " " << c.args;
  }
}

TEST(Permissions, RefusalNamesTheCommand) {
  auto r = check_shell_command("main", "orlu://app/index.html", "dialog.message", Json::object());
  // Stops the test before error() is read from a result that holds none.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "shell command dialog.message not allowed");
}

// The scheme must stand at the very start, so a leading space or letter refuses the address, and
// "https:example.com" fails for want of the slashes. A good beginning isn't enough either: a
// newline later in the address refuses it.
TEST(Permissions, OpenerUrlPatterns) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"mailto:someone@example.com", true},
      {"tel:+66123456789", true},
      {"http://example.com", true},
      {"https://example.com/path?q=1#x", true},
      {"ms-settings:regionlanguage-adddisplaylanguage", true},
      {"file:///home/user", false},
      {"ftp://example.com", false},
      {"javascript:alert(1)", false},
      {"data:text/html,hi", false},
      {"https:example.com", false},
      {"xhttps://example.com", false},
      {" https://example.com", false},
      {"https://example.com/\nsecond-line", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(opener_url_allowed(c.url), c.allowed) << c.url;
}

// A star matches any run of characters, the empty one included, and the pattern must cover the
// whole text. "a*c" on "abcbc" needs a retry: stopping at the first c leaves "bc" over, so the
// star has to grow to "bcb" before the last c fits.
TEST(Permissions, GlobMatch) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"https://*", "https://", true},
      {"https://*", "https://a/b", true},
      {"*", "", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},
      {"a*c", "abcbc", true},
      {"abc", "abcd", false},
      {"abc*", "ab", false},
      {"**", "anything", true},
      {"*.example", "x.example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

// A click goes outside when it asks for a new tab or holds ctrl or shift, uses button 1, and has
// neither alt nor meta held. The scheme counts too, and more narrowly than for the opener: an
// ms-settings address is refused here even with a new tab.
TEST(Permissions, LinkClicksOpenedOutsideTheWebview) {
  struct Case {
    const char* name;
    // Filled by position: address, new tab, button, ctrl, shift, alt, meta. Reordering the flags
    // in LinkClick would still compile but change what the rows test.
    LinkClick click;
    bool external;
  } cases[] = {
      {"new tab https", {"https://example.com", true}, true},
      {"new tab mailto", {"mailto:a@example.com", true}, true},
      {"new tab tel", {"tel:123", true}, true},
      {"ctrl click http", {"http://example.com", false, 1, true}, true},
      {"shift click https", {"https://example.com", false, 1, false, true}, true},
      {"plain click", {"https://example.com", false}, false},
      {"middle button", {"https://example.com", true, 2}, false},
      {"alt held", {"https://example.com", true, 1, false, false, true}, false},
      {"meta held", {"https://example.com", true, 1, false, false, false, true}, false},
      {"file scheme", {"file:///etc/passwd", true}, false},
      {"settings scheme", {"ms-settings:display", true}, false},
      {"app page", {"orlu://app/index.html", true}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(link_opens_externally(c.click), c.external) << c.name;
}

}  // namespace
}  // namespace orlu::config
