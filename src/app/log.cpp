/*
 * Writes log lines to standard output and to a file in the log directory, and answers the log and
 * system queries. Appending prints the line first, then writes the file and stores the outcome as
 * the last error, which the status query reports later. The console, the file and the stored error
 * each have their own lock. The directory is resolved anew for each line, so a failed lookup does
 * not stick.
 */
#include "app/log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>

#include "app/app.hpp"
#include "platform/system.hpp"
#include "util/text.hpp"

namespace orlu {

namespace fs = std::filesystem;

std::string local_timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // The reentrant form fills a local struct, so concurrent callers share no buffer.
  localtime_r(&now, &tm);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

Result<fs::path> Log::dir() const {
  // An unset resolver becomes an ordinary error here; calling an empty function would throw.
  auto base = resolve_dir_ ? resolve_dir_() : Result<fs::path>(err("no log directory resolver"));
  if (!base) return err("app_log_dir: " + base.error());
  return *base;
}

std::optional<std::string> Log::write_line(std::string_view message) {
  auto d = dir();
  if (!d) return d.error();
  std::error_code ec;
  fs::create_directories(*d, ec);
  if (ec) return "create dir: " + ec.message();

  fs::path file = *d / "orlu.log";
  // Held from the size check through the write, so two threads using this log cannot both rotate
  // it.
  std::lock_guard lock(write_mu_);
  auto size = fs::file_size(file, ec);
  // For a missing file the size query sets `ec`, and rotation is skipped. Otherwise the rename
  // replaces an earlier `.1` file and the open below creates a fresh log, so one older file is
  // kept.
  if (!ec && size >= kRotateBytes) {
    fs::path older = file;
    older += ".1";
    fs::rename(file, older, ec);  // a failed rotation is silent: the line goes to the big file
  }

  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return std::string("open: ") + std::strerror(errno);
  // The line is built whole and handed over in a single write, which with O_APPEND lands at the
  // current end of the file.
  std::string line = local_timestamp();
  line += ' ';
  line += message;
  line += '\n';
  std::optional<std::string> failure;
  ssize_t n = ::write(fd, line.data(), line.size());
  if (n < 0) failure = std::string("write: ") + std::strerror(errno);
  else if (static_cast<size_t>(n) != line.size()) failure = "write: short write";
  ::close(fd);
  return failure;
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
  // A successful write stores nothing here, which clears an earlier failure.
  last_error_ = failure;
}

std::optional<std::string> Log::last_error() const {
  std::lock_guard lock(error_mu_);
  return last_error_;
}

void append_log_line(const App& app, std::string_view message) { app.log.append(message); }

Json log_info(const App& app) {
  auto last = app.log.last_error();
  Json out = Json::object();
  auto d = app.log.dir();
  if (!d) {
    out["dir"] = "";
    out["file"] = "";
    out["exists"] = false;
    out["bytes"] = 0;
    out["last_error"] = last ? *last : d.error();
    return out;
  }
  fs::path file = *d / "orlu.log";
  std::error_code ec;
  auto st = fs::status(file, ec);
  bool exists = !ec && fs::exists(st);
  uint64_t bytes = 0;
  if (exists && fs::is_regular_file(st)) bytes = fs::file_size(file, ec);
  out["dir"] = text::utf8_lossy(d->string());
  out["file"] = text::utf8_lossy(file.string());
  out["exists"] = exists;
  // `ec` may come from either query above; a failed size query returns a huge value, so 0 is
  // reported instead.
  out["bytes"] = ec ? uint64_t{0} : bytes;
  out["last_error"] = last ? Json(*last) : Json(nullptr);
  return out;
}

Result<std::string> open_log_dir(const App& app) {
  auto d = app.log.dir();
  if (!d) return err(d.error());
  std::error_code ec;
  fs::create_directories(*d, ec);
  if (ec) return err("create dir: " + ec.message());
  auto* system = app.platform.system;
  if (!system) return err("explorer: no system services");
  auto started = system->spawn_detached(system->file_manager_program(), {d->string()});
  if (!started) return err("explorer: " + started.error());
  return text::utf8_lossy(d->string());
}

Json os_info(const App& app) {
  uint32_t build = 0;
  if (app.platform.system) {
    auto b = app.platform.system->os_build();
    if (b) build = *b;
  }
  // An unknown build stays 0 and gives false.
  bool win11 = build >= 22000;
  if (app.log.take_os_log_flag())
    app.log.append("[os] build " + std::to_string(build) + ", windows 11 = " + (win11 ? "true" : "false"));
  Json out = Json::object();
  out["build"] = build;
  out["is_windows_11"] = win11;
  return out;
}

}  // namespace orlu
