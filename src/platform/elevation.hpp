#pragma once
// Running the OCR language-pack installer with administrator rights and waiting for it.
// The caller describes the pack in every platform's terms; each implementation uses its own
// (the Windows layer the PowerShell parameters, the Linux layer the Debian package).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orlu::platform {

// Either the installer process's exit code or one of the failure words
// "bad_capability_name", "elevation_declined", "elevation_failed",
// "elevated_process_not_started", "timeout", "wait_failed", "exit_code_unavailable"
// (and "join_failed" when the worker running the installer itself failed).
class InstallerOutcome {
 public:
  static InstallerOutcome exit_code(int32_t code) { return InstallerOutcome(code); }
  static InstallerOutcome failure(std::string word) { return InstallerOutcome(std::move(word)); }

  bool exited() const { return v_.index() == 0; }
  int32_t code() const { return std::get<0>(v_); }
  const std::string& word() const { return std::get<1>(v_); }
  bool is_failure(std::string_view w) const { return !exited() && word() == w; }
  bool operator==(const InstallerOutcome&) const = default;

 private:
  explicit InstallerOutcome(int32_t code) : v_(code) {}
  explicit InstallerOutcome(std::string word) : v_(std::move(word)) {}
  std::variant<int32_t, std::string> v_;
};

struct PackInstallJob {
  std::string capability;                // the Windows capability name
  std::string powershell_parameters;     // the elevated PowerShell command line, script encoded
  std::string debian_package;            // tesseract-ocr-<lang>
  std::optional<uint64_t> owner_window;  // native handle of the main window, when known
  std::chrono::milliseconds timeout{900'000};
};

class Elevation {
 public:
  virtual ~Elevation() = default;
  // Shows the system's elevation prompt, runs the installer elevated and waits for it for at
  // most `job.timeout`. Blocks the calling thread for the whole time; never call it from the
  // event loop or from a worker that serves other tasks.
  virtual InstallerOutcome run_pack_installer(const PackInstallJob& job) = 0;
};

}  // namespace orlu::platform
