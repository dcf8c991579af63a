#pragma once
// Reading a whole file that the user named.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace orlu::platform {

enum class ReadStep {
  Lookup,    // the path names nothing that can be looked up
  Open,      // not a regular file, or it cannot be opened or read
  TooLarge,  // more than the caller's bound
};

struct ReadFailure {
  ReadStep step = ReadStep::Open;
  std::string reason;  // the system's reason text, or what was wrong with the file
};

// The bytes of the regular file at `file`. Anything else (a directory, a FIFO, a device) is
// refused without being opened for reading, because opening a FIFO or a terminal can block
// for good; the open itself never blocks, and the opened file is tested again in case the
// path changed in between.
Result<std::vector<unsigned char>, ReadFailure> read_regular_file(const std::filesystem::path& file,
                                                                  uint64_t max_bytes);

}  // namespace orlu::platform
