#pragma once
// The host's one log: every line is echoed to standard output and appended, with the
// local time in front, to orlu.log in the application log directory.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace orlu {

class Log {
 public:
  using DirResolver = std::function<Result<std::filesystem::path>()>;
  static constexpr uint64_t kRotateBytes = 1'000'000;

  explicit Log(DirResolver resolve_dir) : resolve_dir_(std::move(resolve_dir)) {}

  // Never fails: a line that cannot be written is reported on standard error and kept
  // as the last log error.
  void append(std::string_view message);

  Result<std::filesystem::path> dir() const;
  std::optional<std::string> last_error() const;

  // The first `os_info` of the process logs the OS line; this is its one-shot flag.
  bool take_os_log_flag() { return !os_logged_.exchange(true); }

 private:
  std::optional<std::string> write_line(std::string_view message);

  DirResolver resolve_dir_;
  std::mutex write_mu_;         // keeps lines whole and lets one writer rotate a full file
  bool files_private_ = false;  // under write_mu_: the files found at the first line were closed
  mutable std::mutex error_mu_;
  std::optional<std::string> last_error_;
  std::atomic<bool> os_logged_{false};
};

// The local date and time as "YYYY-MM-DD HH:MM:SS".
std::string local_timestamp();

}  // namespace orlu
