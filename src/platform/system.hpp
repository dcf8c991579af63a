#pragma once
// Operating-system services used by the application shell.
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
  // true when the process runs with a package identity (updates come from the packager).
  virtual bool has_package_identity() = 0;
  // The cursor in physical screen pixels.
  virtual Result<CursorPos> cursor_pos() = 0;
  // Starts `program` with `args` without waiting for it.
  virtual Outcome spawn_detached(const std::string& program, const std::vector<std::string>& args) = 0;
  // The program that shows a folder in the file manager.
  virtual std::string file_manager_program() = 0;
};

}  // namespace orlu::platform
