#pragma once
// The running program's own executable, and starting it afresh in place of this process.
#include <filesystem>

#include "util/result.hpp"

namespace orlu::platform {

Result<std::filesystem::path> current_executable();

// Replaces this process by `executable` with the process's own arguments; returns only when
// that could not be done.
Outcome restart_as(const std::filesystem::path& executable);

}  // namespace orlu::platform
