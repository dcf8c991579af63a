/*
 * Reads the record one line at a time and stops at the first path that matches, as written or with
 * its links resolved.
 */
#include "platform/package_manager.hpp"

#include <fstream>
#include <string>
#include <system_error>

namespace orlu::platform {

namespace fs = std::filesystem;

bool listed_in_package(const fs::path& file, const fs::path& list_file) {
  std::ifstream in(list_file);
  if (!in) return false;
  std::error_code ec;
  fs::path wanted = fs::weakly_canonical(file, ec);
  if (ec) wanted = file;
  std::string line;
  while (std::getline(in, line)) {
    // Resolving a path asks the file system, so only lines with the same last component get that
    // far.
    if (line.empty() || fs::path(line).filename() != wanted.filename()) continue;
    if (fs::path(line) == file || fs::path(line) == wanted) return true;
    fs::path listed = fs::weakly_canonical(line, ec);
    if (!ec && listed == wanted) return true;
  }
  return false;
}

}  // namespace orlu::platform
