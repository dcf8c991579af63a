/*
 * Installs a Debian package by running a shell script through pkexec, and turns the way the child
 * ends into an InstallerOutcome. run_pack_installer checks the name, spawns pkexec, then polls
 * until the child ends or the job's timeout passes. The script reports only through its exit
 * status, which outcome_of hands on unless it is one of pkexec's own two codes.
 */
#include "platform/x11/pkexec_elevation.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

extern char** environ;

namespace orlu::platform {

namespace {

constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

class PkexecElevation : public Elevation {
 public:
  explicit PkexecElevation(PkexecOptions options) : options_(std::move(options)) {}

  InstallerOutcome run_pack_installer(const PackInstallJob& job) override {
    // Must come before the spawn: the name becomes an apt-get argument in a privileged shell, and
    // the check rules out a leading '-', which apt-get would read as an option.
    if (!valid_debian_package_name(job.debian_package)) return InstallerOutcome::failure("bad_capability_name");
    const std::string script = debian_pack_installer_script();
    // After -c the shell takes the script, then $0, then $1, so "orlu-ocrpack" only fills $0 and
    // the package name arrives as $1.
    std::vector<std::string> argv_s = {options_.pkexec, options_.shell, "-c",
                                       script,          "orlu-ocrpack", job.debian_package};
    std::vector<char*> argv;
    // These pointers reach into argv_s, which must stay unchanged until posix_spawn has returned.
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The installer never reads input; a terminal must not see it waiting for some.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return InstallerOutcome::failure("elevation_failed");

    // The clock also runs while the user is at the authentication prompt, since pkexec is already
    // started.
    const auto deadline = std::chrono::steady_clock::now() + job.timeout;
    for (;;) {
      int status = 0;
      pid_t r = waitpid(pid, &status, WNOHANG);
      // Checked before the deadline, so a child that has ended is reported by its status even if
      // the time is up.
      if (r == pid) return outcome_of(status);
      if (r < 0 && errno != EINTR) return InstallerOutcome::failure("wait_failed");
      if (std::chrono::steady_clock::now() >= deadline) {
        // The installer keeps running and may still finish; only its zombie is collected.
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
        return InstallerOutcome::failure("timeout");
      }
      std::this_thread::sleep_for(options_.poll);
    }
  }

 private:
  static InstallerOutcome outcome_of(int status) {
    // A child killed by a signal has no exit code to read.
    if (!WIFEXITED(status)) return InstallerOutcome::failure("exit_code_unavailable");
    int code = WEXITSTATUS(status);
    if (code == kPkexecDismissed) return InstallerOutcome::failure("elevation_declined");
    if (code == kPkexecNotAuthorized) return InstallerOutcome::failure("elevation_failed");
    // The script's own codes 0, 1 and 4 come through here; none collides with 126 or 127.
    return InstallerOutcome::exit_code(code);
  }

  PkexecOptions options_;
};

}  // namespace

std::unique_ptr<Elevation> make_pkexec_elevation(PkexecOptions options) {
  return std::make_unique<PkexecElevation>(std::move(options));
}

Elevation& pkexec_elevation() {
  static PkexecElevation runner{PkexecOptions{}};
  return runner;
}

// The script judges by the state dpkg reports, not by apt-get's exit code, so an already installed
// package gives 0 without an install. A failed install is tried once more after refreshing the
// package lists.
std::string debian_pack_installer_script() {
  // A package left half-installed or unpacked is the "staged" state: removed first, and
  // rolled back once more when the attempt ends there again.
  return R"SH(pkg="$1"
export DEBIAN_FRONTEND=noninteractive
state() { s=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null) || s=unknown; printf '%s' "${s:-unknown}"; }
staged() { case "$(state)" in half-installed|unpacked|half-configured) return 0 ;; esac; return 1; }
add() { apt-get -o DPkg::Lock::Timeout=120 install -y --no-install-recommends "$pkg" >/dev/null 2>&1; }
if staged; then apt-get remove -y "$pkg" >/dev/null 2>&1 || true; fi
if [ "$(state)" != installed ]; then
  add || { apt-get update >/dev/null 2>&1; add; } || true
fi
if [ "$(state)" = installed ]; then exit 0; fi
if staged; then
  apt-get remove -y "$pkg" >/dev/null 2>&1 || true
  exit 4
fi
exit 1
)SH";
}

bool valid_debian_package_name(std::string_view name) {
  if (name.size() < 2) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // The first character has the stricter rule: "tesseract-ocr-jpn" passes, "-y" fails at index
    // 0, and "a_b" fails at index 1.
    if (i == 0 ? !alnum : !(alnum || c == '+' || c == '-' || c == '.')) return false;
  }
  return true;
}

}  // namespace orlu::platform
