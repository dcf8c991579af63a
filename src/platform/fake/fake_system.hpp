/*
 * Answers each platform query from values a test sets beforehand, and starts no program: both
 * spawn calls only append the program and its arguments to one shared list. An empty optional
 * stands for a failing query, a filled error optional for a failing spawn. One mutex guards all of
 * this state, so setters and queries may run on different threads. Settings stay in force until
 * they are set again, and the list of spawns only grows.
 */
#pragma once
// A scripted operating system for tests.
#include <mutex>
#include <optional>
#include <utility>

#include "platform/system.hpp"

namespace orlu::platform {

class FakeSystem : public System {
 public:
  Result<uint32_t> os_build() override {
    std::lock_guard lock(mu_);
    if (!build_) return err("version query failed");
    return *build_;
  }
  bool has_package_identity() override {
    std::lock_guard lock(mu_);
    return packaged_;
  }
  Result<CursorPos> cursor_pos() override {
    std::lock_guard lock(mu_);
    if (!cursor_) return err("cursor unavailable");
    return *cursor_;
  }
  Outcome spawn_detached(const std::string& program, const std::vector<std::string>& args) override {
    std::lock_guard lock(mu_);
    // A spawn that fails here leaves no entry, so spawned() lists only programs that counted as
    // started.
    if (spawn_error_) return err(*spawn_error_);
    spawned_.emplace_back(program, args);
    return {};
  }
  Outcome spawn_watched(const std::string& program, const std::vector<std::string>& args,
                        std::chrono::milliseconds) override {
    std::lock_guard lock(mu_);
    if (spawn_error_) return err(*spawn_error_);
    // Recorded before the watched error is looked at: a program that starts and then fails still
    // appears in spawned(), while one stopped by spawn_error_ does not. The watch time is ignored,
    // so nothing waits.
    spawned_.emplace_back(program, args);
    if (watched_error_) return err(*watched_error_);
    return {};
  }
  std::string file_manager_program() override { return "xdg-open"; }
  Result<std::filesystem::path> user_config_dir() override {
    std::lock_guard lock(mu_);
    if (!config_dir_) return err("no configuration folder");
    return *config_dir_;
  }
  Result<std::filesystem::path> executable_path() override {
    std::lock_guard lock(mu_);
    return exe_;
  }

  void set_build(std::optional<uint32_t> b) {
    std::lock_guard lock(mu_);
    build_ = b;
  }
  void set_packaged(bool p) {
    std::lock_guard lock(mu_);
    packaged_ = p;
  }
  void set_cursor(std::optional<CursorPos> c) {
    std::lock_guard lock(mu_);
    cursor_ = c;
  }
  void set_spawn_error(std::optional<std::string> e) {
    std::lock_guard lock(mu_);
    spawn_error_ = std::move(e);
  }
  // A watched program that starts and then fails.
  void set_watched_error(std::optional<std::string> e) {
    std::lock_guard lock(mu_);
    watched_error_ = std::move(e);
  }
  void set_config_dir(std::optional<std::filesystem::path> d) {
    std::lock_guard lock(mu_);
    config_dir_ = std::move(d);
  }
  void set_executable(std::filesystem::path p) {
    std::lock_guard lock(mu_);
    exe_ = std::move(p);
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> spawned() const {
    std::lock_guard lock(mu_);
    // Returns a copy made under the lock, which later spawns do not change.
    return spawned_;
  }

 private:
  // Mutable so that the const spawned() can lock it.
  mutable std::mutex mu_;
  // Holds a value from the start, so os_build() succeeds with 0 until set_build(std::nullopt)
  // makes it fail.
  std::optional<uint32_t> build_ = 0;
  bool packaged_ = false;
  std::optional<CursorPos> cursor_ = CursorPos{0, 0};
  std::optional<std::string> spawn_error_;
  std::optional<std::string> watched_error_;
  // Empty at first: user_config_dir() fails until a test sets a folder.
  std::optional<std::filesystem::path> config_dir_;
  std::filesystem::path exe_ = "/usr/bin/orlu";
  std::vector<std::pair<std::string, std::vector<std::string>>> spawned_;
};

}  // namespace orlu::platform
