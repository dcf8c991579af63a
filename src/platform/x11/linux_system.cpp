#include "platform/x11/linux_system.hpp"

#include <X11/Xlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

  bool has_package_identity() override { return std::getenv("FLATPAK_ID") || std::getenv("SNAP"); }

  Result<CursorPos> cursor_pos() override {
    std::lock_guard lock(mu_);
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
    // The caller does not wait; a reaper thread collects the child so no zombie stays.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return err(std::strerror(rc));
    std::thread([pid] {
      int status;
      waitpid(pid, &status, 0);
    }).detach();
    return {};
  }

  std::string file_manager_program() override { return "xdg-open"; }

 private:
  std::mutex mu_;
  Display* display_ = nullptr;
};

}  // namespace

std::unique_ptr<System> make_linux_system() { return std::make_unique<LinuxSystem>(); }

}  // namespace orlu::platform
