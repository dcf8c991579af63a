#pragma once
// Appending to a file that several writers share.
#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace orlu::platform {

// Appends `bytes` with a single write at the file's end, creating the file (mode 0600: it may hold what
// only its owner should read) when it is missing, so that lines of other writers never land inside it. Bytes that
// cannot all be written (a full disk) are taken off again: the file keeps whole lines. The error names the step: "open:
// ..." or "write: ...".
Outcome append_to_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace orlu::platform
