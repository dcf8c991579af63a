#pragma once
// The `.env` reader: searches the working directory and each parent for the file and sets
// the variables it assigns, never replacing one the process already holds.
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace orlu {

// Finds the first regular file named `name` from `start` upwards.
Result<std::filesystem::path> find_env_file(const std::filesystem::path& start, std::string_view name);

// Applies the assignments of `contents` in order; the first line that cannot be parsed
// ends the loading (earlier assignments stay) and is reported.
Outcome apply_env_text(std::string_view contents);

// The whole start-up step: search from the working directory, read, apply.
Outcome load_env_file(std::string_view name = ".env");

}  // namespace orlu
