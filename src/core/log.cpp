#include "core/log.hpp"

#include <cstdio>
#include <ctime>
#include <iostream>

#include "platform/append_file.hpp"
#include "platform/private_dir.hpp"

namespace orlu {

namespace fs = std::filesystem;

std::string local_timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

Result<fs::path> Log::dir() const {
  auto base = resolve_dir_ ? resolve_dir_() : Result<fs::path>(err("no log directory resolver"));
  if (!base) return err("app_log_dir: " + base.error());
  return *base;
}

std::optional<std::string> Log::write_line(std::string_view message) {
  auto d = dir();
  if (!d) return d.error();
  if (auto made = platform::make_private_dir(*d); !made) return "create dir: " + made.error();
  std::error_code ec;

  fs::path file = *d / "orlu.log";
  fs::path older = file;
  older += ".1";
  std::lock_guard lock(write_mu_);
  if (!files_private_) {
    // Files an older version left with the usual 0644 are closed as the folder is. One that
    // cannot be closed still takes the line: the folder around it already keeps others out.
    for (const fs::path& f : {file, older}) (void)platform::make_private_file(f);
    files_private_ = true;
  }
  auto size = fs::file_size(file, ec);
  if (!ec && size >= kRotateBytes) {
    fs::rename(file, older, ec);  // a failed rotation is silent: the line goes to the big file
  }

  std::string line = local_timestamp();
  line += ' ';
  line += message;
  line += '\n';
  auto written = platform::append_to_file(file, line);
  if (!written) return written.error();
  return std::nullopt;
}

void Log::append(std::string_view message) {
  {
    static std::mutex stdout_mu;
    std::lock_guard lock(stdout_mu);
    std::cout << message << '\n' << std::flush;
  }
  auto failure = write_line(message);
  if (failure) std::cerr << "[log] could not write log file: " << *failure << '\n' << std::flush;
  std::lock_guard lock(error_mu_);
  last_error_ = failure;
}

std::optional<std::string> Log::last_error() const {
  std::lock_guard lock(error_mu_);
  return last_error_;
}

}  // namespace orlu
