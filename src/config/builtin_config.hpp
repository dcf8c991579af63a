#pragma once
// The configuration the window shell consumes at start: identity, the two windows, the
// page security policy, the permissions of the pages, the updater settings and the icon.
// Fixed at build time; nothing changes it while the program runs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orlu::config {

struct SemVer {
  uint64_t major = 0, minor = 0, patch = 0;
  std::string pre;    // pre-release identifiers, empty when none
  std::string build;  // build metadata, ignored in comparisons
  std::string to_string() const;
};

// Parses "MAJOR.MINOR.PATCH[-pre][+build]"; nullopt when the text is not a version.
std::optional<SemVer> parse_semver(std::string_view text);
// <0, 0, >0 by semantic-version precedence.
int compare_semver(const SemVer& a, const SemVer& b);

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool center = false;
  bool resizable = true;
  bool focus = true;
  bool transparent = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool shadow = true;
};

struct PackageInfo {
  std::string product_name;
  std::string version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of the minisign public-key text
};

struct Icon {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

struct BuiltinConfig {
  std::string product_name;
  std::string version_text;
  SemVer version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::string csp;
  PackageInfo package;
  UpdaterSettings updater;
  Icon icon;
};

// Builds the complete configuration. Called once, on the start-up thread.
BuiltinConfig build_builtin_config();

// The 32x32 logo: a white mark on a square of the accent colour.
Icon make_window_icon();

}  // namespace orlu::config
