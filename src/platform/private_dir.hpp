#pragma once
// Folders only their owner may enter: the program's data, its log and its pages' storage
// hold session tokens and what the player read, so no other user of the machine may list or
// open them.
#include <filesystem>

#include "util/result.hpp"

namespace orlu::platform {

// Creates `dir` and every missing parent with access for the owner alone (0700), and takes
// every other user's access away from `dir` itself when it already exists with more. Errors
// carry the system's reason; a folder of another owner is left as it is.
Outcome make_private_dir(const std::filesystem::path& dir);

// Takes every other user's access away from `file` when it is a file of ours that grants
// more; a missing file, a link and a file of another owner are left as they are.
Outcome make_private_file(const std::filesystem::path& file);

}  // namespace orlu::platform
