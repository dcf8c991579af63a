#pragma once
// Operating-system services used by the application shell.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace orlu::platform {

struct CursorPos {
  int32_t x = 0;
  int32_t y = 0;
};

class System {
 public:
  virtual ~System() = default;
  // The OS build number, or an error when the version query fails.
  virtual Result<uint32_t> os_build() = 0;
  // true when the process runs with a package identity or was installed by the system's
  // package manager: updates then come from the packager, never from the program itself.
  virtual bool has_package_identity() = 0;
  // The cursor in physical screen pixels.
  virtual Result<CursorPos> cursor_pos() = 0;
  // Starts `program` with `args` without waiting for it.
  virtual Outcome spawn_detached(const std::string& program, const std::vector<std::string>& args) = 0;
  // Starts `program` with `args` and watches it for at most `watch`: when it ends within that
  // time with a failure, that is the error. One still running afterwards counts as started.
  // For openers that hand the work to another program and end, reporting when none could.
  virtual Outcome spawn_watched(const std::string& program, const std::vector<std::string>& args,
                                std::chrono::milliseconds watch) = 0;
  // The program that shows a folder in the file manager.
  virtual std::string file_manager_program() = 0;
  // The user's configuration folder (where the session's start-up entries live).
  virtual Result<std::filesystem::path> user_config_dir() = 0;
  // The running program's own executable.
  virtual Result<std::filesystem::path> executable_path() = 0;
};

}  // namespace orlu::platform
