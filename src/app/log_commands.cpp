/*
 * Answers the queries about the log file and the system build, and opens the log folder in the
 * file manager. Each answer is built afresh from the log and the platform services when the call
 * comes. A missing service or a failed step becomes an error text when opening the folder, while
 * the two queries fall back to empty or zero values.
 */
#include "app/log_commands.hpp"

#include "core/app.hpp"
#include "platform/private_dir.hpp"
#include "platform/system.hpp"
#include "util/text.hpp"

namespace orlu {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kOpenerWatch{1500};

Json log_info(const App& app) {
  auto last = app.log.last_error();
  Json out = Json::object();
  auto d = app.log.dir();
  if (!d) {
    out["dir"] = "";
    out["file"] = "";
    out["exists"] = false;
    out["bytes"] = 0;
    out["last_error"] = last ? *last : d.error();
    return out;
  }
  fs::path file = *d / "orlu.log";
  std::error_code ec;
  auto st = fs::status(file, ec);
  bool exists = !ec && fs::exists(st);
  uint64_t bytes = 0;
  // A directory under this name counts as existing but reports 0 bytes.
  if (exists && fs::is_regular_file(st)) bytes = fs::file_size(file, ec);
  out["dir"] = text::utf8_lossy(d->string());
  out["file"] = text::utf8_lossy(file.string());
  out["exists"] = exists;
  out["bytes"] = ec ? uint64_t{0} : bytes;
  out["last_error"] = last ? Json(*last) : Json(nullptr);
  return out;
}

Result<std::string> open_log_dir(const App& app) {
  ORLU_TRY(fs::path dir, app.log.dir());
  // Creating the folder first lets it be opened before a line has been logged.
  if (auto made = platform::make_private_dir(dir); !made) return err("create dir: " + made.error());
  auto* system = app.platform.system;
  if (!system) return err("explorer: no system services");
  // An opener that finds no file manager ends at once with a failure; that is worth telling
  // the player, who can then open the folder by its path.
  auto started = system->spawn_watched(system->file_manager_program(), {dir.string()}, kOpenerWatch);
  if (!started) return err("explorer: " + started.error());
  return text::utf8_lossy(dir.string());
}

Json os_info(const App& app) {
  uint32_t build = 0;
  if (app.platform.system) {
    auto b = app.platform.system->os_build();
    if (b) build = *b;
  }
  // The limit is inclusive: 22000 gives true, while 21999 or an unknown build, left at 0, gives
  // false.
  bool win11 = build >= 22000;
  if (app.log.take_os_log_flag())
    app.log.append("[os] build " + std::to_string(build) + ", windows 11 = " + (win11 ? "true" : "false"));
  Json out = Json::object();
  out["build"] = build;
  out["is_windows_11"] = win11;
  return out;
}

}  // namespace orlu
