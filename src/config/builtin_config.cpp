/*
 * Builds the fixed start-up configuration and supplies the version parsing and ordering that goes
 * with it. build_builtin_config fills one value from constants, the parsed version text, the
 * security policy, the updater settings and an icon drawn in code. Version parsing is strict and
 * yields nothing on malformed text, and comparison reuses the same number parser to tell numeric
 * pre-release identifiers from textual ones.
 */
#include "config/builtin_config.hpp"

#include <cctype>
#include <charconv>
#include <cmath>

#include "config/security_policy.hpp"

namespace orlu::config {

namespace {

// Accepts "0" and "10" but not "", "01" or a value too large for 64 bits. The output may already
// be written when the answer is false, so use it only after true.
bool parse_number(std::string_view s, uint64_t& out) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The end check refuses trailing characters: "12a" parses as 12 but stops before the end.
  return ec == std::errc() && p == s.data() + s.size();
}

// Accepts dot-separated runs of letters, digits and hyphens. "rc.1" passes; "rc..1" and "rc." fail
// on their empty identifier.
bool valid_identifiers(std::string_view s) {
  if (s.empty()) return false;
  size_t start = 0;
  while (true) {
    size_t dot = s.find('.', start);
    std::string_view id = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return false;
    for (char c : id)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  // Build metadata is cut off first because it may contain a hyphen: in "1.0.0+a-b" that hyphen
  // must not start a pre-release.
  size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    v.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(v.build)) return std::nullopt;
    text = text.substr(0, plus);
  }
  // The first hyphen splits, so "1.0.0-rc-1" keeps "rc-1" whole as its pre-release.
  size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    v.pre = std::string(text.substr(dash + 1));
    if (!valid_identifiers(v.pre)) return std::nullopt;
    text = text.substr(0, dash);
  }
  size_t d1 = text.find('.');
  if (d1 == std::string_view::npos) return std::nullopt;
  size_t d2 = text.find('.', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  if (!parse_number(text.substr(0, d1), v.major) || !parse_number(text.substr(d1 + 1, d2 - d1 - 1), v.minor) ||
      !parse_number(text.substr(d2 + 1), v.patch))
    return std::nullopt;
  return v;
}

int compare_semver(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A version with a pre-release ranks below the same version without one.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
  std::string_view x = a.pre, y = b.pre;
  while (true) {
    size_t dx = x.find('.'), dy = y.find('.');
    std::string_view ix = x.substr(0, dx), iy = y.substr(0, dy);
    uint64_t nx = 0, ny = 0;
    bool numx = parse_number(ix, nx), numy = parse_number(iy, ny);
    int c = 0;
    // Two numbers compare by value, a number ranks below text, and two texts compare by character.
    if (numx && numy)
      c = nx == ny ? 0 : (nx < ny ? -1 : 1);
    else if (numx != numy)
      c = numx ? -1 : 1;
    else
      c = ix.compare(iy) < 0 ? -1 : (ix == iy ? 0 : 1);
    if (c != 0) return c;
    bool endx = dx == std::string_view::npos, endy = dy == std::string_view::npos;
    // All identifiers so far were equal, so the side that runs out first ranks lower: "rc" comes
    // before "rc.1".
    if (endx || endy) return endx == endy ? 0 : (endx ? -1 : 1);
    x = x.substr(dx + 1);
    y = y.substr(dy + 1);
  }
}

Icon make_window_icon() {
  Icon icon{32, 32, std::vector<uint8_t>(32 * 32 * 4)};
  // Accent square with a white ring: the logo's mark at icon size.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      uint8_t* p = &icon.rgba[(y * 32 + x) * 4];
      // Measured from the pixel's middle to the icon's centre at (16, 16), which keeps the ring
      // symmetric. Pixel (7, 15) lies about 8.5 away, inside the band from 7 to 11, and turns
      // white.
      double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
      double r = std::sqrt(dx * dx + dy * dy);
      bool mark = r >= 7.0 && r <= 11.0;
      p[0] = mark ? 0xff : 0x63;
      p[1] = mark ? 0xff : 0x66;
      p[2] = mark ? 0xff : 0xf1;
      p[3] = 0xff;
    }
  }
  return icon;
}

BuiltinConfig build_builtin_config() {
  BuiltinConfig c;
  c.product_name = "ORLU";
  c.version_text = "1.0.11";
  // Dereferenced without a test, so version_text must stay a valid semantic version.
  c.version = *parse_semver(c.version_text);
  c.identifier = "com.orlu.app";

  WindowConfig main;
  // The labels are lookup keys: the window code finds "main" and "overlay" by them, and the page
  // permissions name the same two.
  main.label = "main";
  main.url = "index.html";
  main.title = "ORLU";
  main.width = 1280;
  main.height = 820;
  main.min_width = 1040;
  main.min_height = 680;
  main.center = true;
  // Without a system frame, the page's own title bar has to move, minimize and close the window
  // through the granted shell commands.
  main.decorations = false;

  WindowConfig overlay;
  overlay.label = "overlay";
  overlay.url = "overlay.html";
  overlay.title = "ORLU Overlay";
  overlay.width = 1280;
  overlay.height = 800;
  overlay.resizable = false;
  overlay.focus = false;
  overlay.transparent = true;
  // The overlay starts hidden and appears when a hotkey, the tray or a command shows it; its size
  // here holds until start-up fits it to the primary monitor.
  overlay.visible = false;
  overlay.decorations = false;
  overlay.always_on_top = true;
  overlay.skip_taskbar = true;
  overlay.shadow = false;

  c.windows = {main, overlay};
  c.csp = content_security_policy();
  c.package = {"ORLU", c.version_text, "ORLU", "ORLU overlay game translator", "orlu"};
  c.updater = updater_settings();
  c.icon = make_window_icon();
  return c;
}

}  // namespace orlu::config
