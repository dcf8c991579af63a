#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/append_file.hpp"

namespace orlu::platform {

Outcome append_to_file(const std::filesystem::path& file, std::string_view bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return err(std::string("open: ") + std::strerror(errno));
  Outcome result;
  ssize_t n = ::write(fd, bytes.data(), bytes.size());
  if (n < 0) result = err(std::string("write: ") + std::strerror(errno));
  else if (static_cast<size_t>(n) != bytes.size()) result = err("write: short write");
  ::close(fd);
  return result;
}

}  // namespace orlu::platform
