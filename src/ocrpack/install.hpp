#pragma once
// Installing one OCR language pack: asking the recognizer which languages it has, and running
// the elevated installer for a pack.
#include <string>
#include <string_view>
#include <vector>

#include "ocrpack/packs.hpp"
#include "platform/elevation.hpp"
#include "shell/shell.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu {

struct App;

// The ocr_packs_status command, and install_ocr_pack, which runs as a task and reads its
// own arguments.
Result<Json> ocr_packs_status(App& app);
void install_ocr_pack_task(App& app, shell::PageCall call);

}  // namespace orlu

namespace orlu::ocrpack {

// The recognizer's installed tags, asked afresh; none when it cannot be asked.
std::vector<std::string> installed_ocr_tags(App& app);
bool pack_installed(App& app, std::string_view key);

// Runs the pack's installer elevated and waits for it (up to the install time-out). Blocks:
// run it on the blocking pool. A capability name that could break out of the script's quotes
// answers "bad_capability_name" before anything starts.
platform::InstallerOutcome run_elevated_powershell(App& app, const OcrPack& pack);

// Frees the install slot when the install ends, or when its task is dropped before.
class PackInstallGuard {
 public:
  PackInstallGuard() = default;
  PackInstallGuard(const PackInstallGuard&) = delete;
  PackInstallGuard& operator=(const PackInstallGuard&) = delete;
  ~PackInstallGuard() { end(); }
  // Only after begin_pack_install succeeded.
  void arm() { armed_ = true; }
  void end() {
    if (armed_) end_pack_install();
    armed_ = false;
  }

 private:
  bool armed_ = false;
};

}  // namespace orlu::ocrpack
