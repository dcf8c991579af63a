#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/private_dir.hpp"

namespace orlu::platform {

namespace {

std::string reason(int e) { return std::strerror(e); }

}  // namespace

Outcome make_private_dir(const std::filesystem::path& dir) {
  if (dir.empty()) return err("no folder given");
  // Parents first, each made as the folder itself is: the user's data folder may not exist
  // yet on a fresh account, and is the user's alone too when made for them.
  std::filesystem::path path;
  for (const auto& part : dir) {
    path /= part;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return err(reason(errno));
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return err(reason(errno));
  if (!S_ISDIR(st.st_mode)) return err("not a folder: " + dir.string());
  // A folder made by an older version, or by hand, with the usual 0755.
  if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) {
    if (::chmod(dir.c_str(), st.st_mode & 07700) != 0) return err(reason(errno));
  }
  return {};
}

Outcome make_private_file(const std::filesystem::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT ? Outcome{} : err(reason(errno));
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) == 0) return {};
  if (::chmod(file.c_str(), st.st_mode & 07700) != 0) return err(reason(errno));
  return {};
}

}  // namespace orlu::platform
