/*
 * Answers questions about the system from the environment, /proc and the X server, and starts
 * other programs. Both spawn methods go through start, after which the child has to be waited for:
 * spawn_detached hands it to a reaper thread at once, while spawn_watched polls it first and hands
 * it over only when the time runs out. The X connection is opened by cursor_pos when first needed
 * and kept until destruction.
 */
#include "platform/x11/linux_system.hpp"

#include "platform/package_manager.hpp"

#include <X11/Xlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace orlu::platform {

namespace {

class LinuxSystem : public System {
 public:
  ~LinuxSystem() override {
    if (display_) XCloseDisplay(display_);
  }

  Result<uint32_t> os_build() override { return uint32_t{0}; }

  // A sandboxed package, or a program apt installed: apt replaces its files on updates, so
  // the program must never replace them itself.
  bool has_package_identity() override {
    // Being set is enough here; the values are not looked at.
    if (std::getenv("FLATPAK_ID") || std::getenv("SNAP")) return true;
    auto exe = executable_path();
    return exe && listed_in_package(*exe, kOwnPackageList);
  }

  Result<std::filesystem::path> user_config_dir() override {
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask: "conf" with HOME=/home/u gives
    // /home/u/.config.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg);
    const char* home = std::getenv("HOME");
    if (!home || !*home) return err("neither XDG_CONFIG_HOME nor HOME is set");
    return std::filesystem::path(home) / ".config";
  }

  Result<std::filesystem::path> executable_path() override {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return err(ec.message());
    return p;
  }

  Result<CursorPos> cursor_pos() override {
    // Covers the lazy open as well as the query, so two threads can neither open two connections
    // nor use this one at the same time.
    std::lock_guard lock(mu_);
    // After a failed open the pointer stays null, so the next call tries again.
    if (!display_) display_ = XOpenDisplay(nullptr);
    if (!display_) return err("cannot open display");
    Window root_ret, child_ret;
    int rx, ry, wx, wy;
    unsigned int mask;
    if (!XQueryPointer(display_, DefaultRootWindow(display_), &root_ret, &child_ret, &rx, &ry, &wx, &wy, &mask))
      return err("pointer is on another screen");
    return CursorPos{rx, ry};
  }

  Outcome spawn_detached(const std::string& program, const std::vector<std::string>& args) override {
    ORLU_TRY(pid_t pid, start(program, args));
    reap_later(pid);
    return {};
  }

  Outcome spawn_watched(const std::string& program, const std::vector<std::string>& args,
                        std::chrono::milliseconds watch) override {
    ORLU_TRY(pid_t pid, start(program, args));
    auto until = std::chrono::steady_clock::now() + watch;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      // WNOHANG makes this return 0 while the child runs, which leads to the sleep below. Once it
      // returns the pid the child is collected, so those paths must not call reap_later.
      pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
        if (WIFEXITED(status)) return err(program + " ended with status " + std::to_string(WEXITSTATUS(status)));
        return err(program + " ended by signal " + std::to_string(WTERMSIG(status)));
      }
      // No status can be had, for instance when SIGCHLD is ignored and the kernel collects
      // children itself; the start then counts as a success.
      if (done < 0) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running (a file manager that stays in the foreground): it opened.
    reap_later(pid);
    return {};
  }

  std::string file_manager_program() override { return "xdg-open"; }

 private:
  static Result<pid_t> start(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // Searches PATH for a bare name such as "xdg-open". The error number is the return value, not
    // errno, hence strerror(rc) below.
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return err(std::strerror(rc));
    return pid;
  }

  // The caller does not wait; a reaper thread collects the child so no zombie stays.
  static void reap_later(pid_t pid) {
    // The pid is captured by value because the detached thread outlives this call.
    std::thread([pid] {
      int status;
      waitpid(pid, &status, 0);
    }).detach();
  }

  std::mutex mu_;
  Display* display_ = nullptr;
};

}  // namespace

std::unique_ptr<System> make_linux_system() { return std::make_unique<LinuxSystem>(); }

}  // namespace orlu::platform
