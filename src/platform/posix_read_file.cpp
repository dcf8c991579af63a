/*
 * Reads a regular file into memory under a byte limit, naming the step that failed. The path is
 * checked before the open and the descriptor after it; the limit is applied to the reported size
 * first and then to the bytes that really arrive.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/read_file.hpp"

namespace orlu::platform {

namespace {

ReadFailure failure(ReadStep step, std::string reason) { return ReadFailure{step, std::move(reason)}; }
ReadFailure system_failure(ReadStep step) { return failure(step, std::strerror(errno)); }

// Owns a descriptor and closes it on every return path; a negative one, from a failed open, is
// left alone.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string not_regular(const struct stat& st) {
  return S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
}

}  // namespace

Result<std::vector<unsigned char>, ReadFailure> read_regular_file(const std::filesystem::path& file,
                                                                  uint64_t max_bytes) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return system_failure(ReadStep::Lookup);
  if (!S_ISREG(st.st_mode)) return failure(ReadStep::Open, not_regular(st));
  // Should a FIFO take the path's place after the check above, O_NONBLOCK keeps the open from
  // waiting for a writer, and O_NOCTTY keeps a terminal from becoming the controlling one.
  Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return system_failure(ReadStep::Open);
  // Asks the descriptor, not the path, so type and size belong to the file that will be read.
  if (::fstat(fd.get(), &st) != 0) return system_failure(ReadStep::Open);
  if (!S_ISREG(st.st_mode)) return failure(ReadStep::Open, not_regular(st));
  if (static_cast<uint64_t>(st.st_size) > max_bytes)
    return failure(ReadStep::TooLarge, "file of " + std::to_string(st.st_size) + " bytes is too large");

  std::vector<unsigned char> bytes;
  // Only a hint: the loop reads until end of file, whatever size was reported.
  bytes.reserve(static_cast<size_t>(st.st_size));
  unsigned char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_failure(ReadStep::Open);
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
    // The file may grow while it is read.
    if (bytes.size() > max_bytes) return failure(ReadStep::TooLarge, "file is too large");
  }
  return bytes;
}

}  // namespace orlu::platform
