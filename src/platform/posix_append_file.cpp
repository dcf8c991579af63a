#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/append_file.hpp"

namespace orlu::platform {

Outcome append_to_file(const std::filesystem::path& file, std::string_view bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return err(std::string("open: ") + std::strerror(errno));
  Outcome result;
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = err(std::string("write: ") + std::strerror(errno));
      break;
    }
    if (n == 0) {
      result = err("write: short write");
      break;
    }
    written += static_cast<size_t>(n);
  }
  // A line that cannot be written whole (a full disk) is cut off again where it began, so
  // the next line does not start in the middle of half a line.
  if (!result && written > 0) {
    off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end >= static_cast<off_t>(written)) (void)::ftruncate(fd, end - static_cast<off_t>(written));
  }
  ::close(fd);
  return result;
}

}  // namespace orlu::platform
