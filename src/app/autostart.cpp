/*
 * Turns start at login on or off by writing or removing one desktop entry under the user's config
 * directory. The file's presence is the whole state: nothing is cached, so the status is read from
 * disk on each call. Switching on writes the path of the running executable, escaped for the Exec
 * line, and both directions answer with a fresh status.
 */
#include "app/autostart.hpp"

#include <fstream>
#include <system_error>

#include "core/app.hpp"
#include "platform/system.hpp"

namespace orlu {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEntryName = "orlu.desktop";

Result<fs::path> entry_path(const App& app) {
  auto* system = app.platform.system;
  if (!system) return err("no system services");
  ORLU_TRY(fs::path dir, system->user_config_dir());
  return dir / "autostart" / kEntryName;
}

}  // namespace

// Two passes whose order matters, since the second doubles the backslashes the first adds: /my
// games/$a% becomes "/my games/\\$a%%". A path whose only special character is % stays unquoted
// but still gets %%.
std::string desktop_exec_value(const std::string& program) {
  // Argument rules first: a path with a reserved character goes in double quotes, and inside
  // them ", `, $ and \ take a backslash.
  static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string arg;
  if (program.find_first_of(reserved) == std::string::npos) {
    arg = program;
  } else {
    arg = "\"";
    for (char c : program) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') arg += '\\';
      arg += c;
    }
    arg += '"';
  }
  // Then the rules of every string value: backslashes doubled, and a literal % is %%.
  std::string out;
  for (char c : arg) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '%')
      out += "%%";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string autostart_entry(const std::string& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=ORLU\n"
         "Comment=Translate the text of a running game\n"
         "Exec=" +
         desktop_exec_value(program) +
         "\n"
         "Icon=orlu\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

Json autostart_status(const App& app) {
  auto path = entry_path(app);
  std::error_code ec;
  // A failed lookup reads as unsupported and not enabled, and a missing file is simply not
  // enabled; neither is an error.
  bool enabled = path && fs::is_regular_file(*path, ec);
  return Json{{"supported", static_cast<bool>(path)}, {"enabled", enabled}};
}

Result<Json> set_autostart(const App& app, bool enabled) {
  ORLU_TRY(fs::path path, entry_path(app));
  std::error_code ec;
  if (!enabled) {
    // Removing an entry that is not there sets no error, so switching off twice succeeds.
    fs::remove(path, ec);
    if (ec) return err("remove: " + ec.message());
    app.log.append("[app] autostart off");
    return autostart_status(app);
  }
  ORLU_TRY(fs::path exe, app.platform.system->executable_path());
  fs::create_directories(path.parent_path(), ec);
  if (ec) return err("create dir: " + ec.message());
  // Written beside and renamed, so the session never reads half an entry.
  fs::path part = path;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << autostart_entry(exe.string());
    if (!out.flush()) return err("write: could not write " + part.string());
  }
  fs::rename(part, path, ec);
  if (ec) {
    // Copied first, because the clean-up below overwrites ec.
    std::string reason = ec.message();
    fs::remove(part, ec);
    return err("rename: " + reason);
  }
  app.log.append("[app] autostart on exec=" + exe.string());
  return autostart_status(app);
}

}  // namespace orlu
