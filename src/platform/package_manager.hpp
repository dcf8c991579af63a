#pragma once
// Whether a file was put in place by the system's package manager.
#include <filesystem>

namespace orlu::platform {

// true when `list_file` (dpkg's record of the files a package installed, one path a line)
// names `file`, directly or through a link such as /bin to /usr/bin. A missing or unreadable
// record is false: the program was then installed some other way.
bool listed_in_package(const std::filesystem::path& file, const std::filesystem::path& list_file);

// dpkg's record of the files of this program's own package.
inline const std::filesystem::path kOwnPackageList = "/var/lib/dpkg/info/orlu.list";

}  // namespace orlu::platform
