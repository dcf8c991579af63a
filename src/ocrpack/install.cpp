/*
 * Answers the page's question about pack status and carries an install from the page's call to its
 * reply. install_ocr_pack_task settles the cases that need no installer, claims the install slot
 * and runs the installer on the blocking pool. after_installer then asks the recognizer whether
 * the pack has arrived, and grace_check repeats that question on a timer when a clean exit has not
 * yet made it visible. Both paths end in finish, which stores the result, frees the slot and
 * resolves the call.
 */
#include "ocrpack/install.hpp"

#include <chrono>
#include <exception>
#include <memory>

#include "core/app.hpp"
#include "ocrpack/installer_script.hpp"
#include "platform/ocr_engine.hpp"
#include "shell/args.hpp"
#include "shell/shell.hpp"
#include "util/tasks.hpp"

namespace orlu::ocrpack {

namespace {

// The first grace check comes 2 s after the post-check and the fifth about 10 s after it, so the
// slot stays taken that much longer in the worst case.
constexpr int kGraceAttempts = 5;
constexpr std::chrono::milliseconds kGraceInterval{2000};

Json install_answer(std::string_view status, bool engine_ready) {
  return Json{{"status", status}, {"engine_ready", engine_ready}};
}

std::string key_field(const OcrPack& pack) { return "key=" + std::string(pack.key); }

// One install from the claimed slot to the answer. The steps after the installer run as
// separate tasks (the grace waits are timers), so the flow lives on the heap and whoever
// drops its last task also drops the guard, which frees the slot.
struct InstallFlow {
  InstallFlow(App& a, shell::PageCall c, const OcrPack& p) : app(a), call(std::move(c)), pack(p) {}

  App& app;
  shell::PageCall call;
  // Refers to a row of the constant OCR_PACKS table, so it stays valid however long the timers
  // keep the flow alive.
  const OcrPack& pack;
  PackInstallGuard guard;
  platform::InstallerOutcome outcome = platform::InstallerOutcome::exit_code(0);
  bool available = false;
  // Counts grace checks only; the post-check in after_installer is not one of them.
  int attempt = 0;

  void log(const std::string& line) { append_log_line(app, "[ocrpack] " + line); }
};

// What the recognizer reports outranks how the installer ended: exit code 4 with the pack
// available is still "installed", while exit code 0 with the pack missing after five checks is
// "installed_not_ready".
void finish(const std::shared_ptr<InstallFlow>& f) {
  const auto& o = f->outcome;
  std::string_view status;
  if (f->available) {
    status = "installed";
    f->log("installed " + key_field(f->pack) + " engine_ready=true");
  } else if (o.exited() && o.code() == 0) {
    status = "installed_not_ready";
    f->log("installed_not_ready " + key_field(f->pack));
  } else if (o.is_failure("elevation_declined")) {
    status = "cancelled";
    f->log("cancelled " + key_field(f->pack));
  } else if (o.is_failure("timeout")) {
    status = "timeout";
    f->log("error " + key_field(f->pack) + " reason=timeout");
  } else {
    status = "failed";
    // An installer that exited has a code to translate, for example 4 to "staged_rollback"; one
    // that never gave a code is logged by its failure word.
    std::string reason = o.exited() ? std::string(installer_exit_reason(o.code())) : o.word();
    f->log("error " + key_field(f->pack) + " reason=" + reason);
  }
  f->log("final " + key_field(f->pack) + " status=" + std::string(status));
  // The result is stored before the slot is freed, so the page never sees neither.
  set_last_pack_result(f->pack.key, status);
  // Freed before the call resolves, so a page that starts another install on hearing the answer
  // does not get "busy" from this one. Ending also disarms the guard, so its destructor cannot
  // later free a slot that a newer install has claimed.
  f->guard.end();
  f->call.resolve(install_answer(status, f->available));
}

void grace_check(const std::shared_ptr<InstallFlow>& f) {
  ++f->attempt;
  f->available = pack_installed(f->app, f->pack.key);
  f->log("grace check " + key_field(f->pack) + " attempt=" + std::to_string(f->attempt) +
         " available=" + (f->available ? "true" : "false"));
  if (f->available || f->attempt >= kGraceAttempts) {
    f->log("grace end " + key_field(f->pack) + " outcome=" + (f->available ? "available" : "still_missing"));
    finish(f);
    return;
  }
  // The captured pointer is what keeps the flow, and with it the slot, alive between two checks.
  f->app.tasks.spawn_after(kGraceInterval, [f] { grace_check(f); });
}

void after_installer(const std::shared_ptr<InstallFlow>& f) {
  f->log("wait end " + key_field(f->pack) + " outcome=" + pack_outcome_text(f->outcome));
  f->available = pack_installed(f->app, f->pack.key);
  f->log("post-check " + key_field(f->pack) + " available=" + (f->available ? "true" : "false"));
  // The recognizer may list a freshly installed language only a little later; a failed
  // installer gets no such grace.
  if (!f->available && f->outcome.exited() && f->outcome.code() == 0) {
    f->log("grace start " + key_field(f->pack) + " attempts=" + std::to_string(kGraceAttempts) +
           " interval_ms=" + std::to_string(kGraceInterval.count()));
    f->app.tasks.spawn_after(kGraceInterval, [f] { grace_check(f); });
    return;
  }
  finish(f);
}

}  // namespace

// An engine that is absent or fails to answer gives the same empty list as one without languages,
// so pack_installed then says false for every key.
std::vector<std::string> installed_ocr_tags(App& app) {
  if (!app.platform.ocr) return {};
  auto tags = app.platform.ocr->recognizer_languages();
  if (!tags) return {};
  return std::move(*tags);
}

bool pack_installed(App& app, std::string_view key) {
  for (const auto& tag : installed_ocr_tags(app))
    if (key_matches_tag(key, tag)) return true;
  return false;
}

// The name is checked first, so a bad one is reported as such even where elevation is unavailable.
// The job carries both the PowerShell parameters and the Debian package name.
platform::InstallerOutcome run_elevated_powershell(App& app, const OcrPack& pack) {
  if (!valid_capability_name(pack.capability)) return platform::InstallerOutcome::failure("bad_capability_name");
  if (!app.platform.elevation) return platform::InstallerOutcome::failure("elevation_failed");
  platform::PackInstallJob job;
  job.capability = std::string(pack.capability);
  job.powershell_parameters = powershell_parameters(pack.capability);
  job.debian_package = std::string(pack.debian_package);
  // The owner window is optional: without a main window or a native handle the job keeps its
  // default.
  if (shell::Window* main = app.shell.window("main")) {
    if (auto handle = main->native_handle()) job.owner_window = *handle;
  }
  job.timeout = std::chrono::seconds(PACK_INSTALL_TIMEOUT_SECS);
  return app.platform.elevation->run_pack_installer(job);
}

}  // namespace orlu::ocrpack

namespace orlu {

Result<Json> ocr_packs_status(App& app) {
  auto tags = ocrpack::installed_ocr_tags(app);
  return ocrpack::packs_status_json(is_unpackaged_build(app), tags);
}

// The checks run from cheapest answer to real work, and each early return answers the call itself.
// An installed pack is recognised before the slot is tried, so it gets "already_installed" even
// while another pack is installing.
void install_ocr_pack_task(App& app, shell::PageCall call) {
  using namespace ocrpack;
  auto key = args::string(call, "key");
  if (!key) {
    call.reject(key.error());
    return;
  }
  const OcrPack* pack = find_pack(*key);
  if (!pack) {
    append_log_line(app, "[ocrpack] rejected an unknown key");
    call.resolve(install_answer("unknown_key", false));
    return;
  }
  if (!is_unpackaged_build(app)) {
    append_log_line(app, "[ocrpack] unsupported build key=" + std::string(pack->key));
    call.resolve(install_answer("unsupported", pack_installed(app, pack->key)));
    return;
  }
  if (pack_installed(app, pack->key)) {
    append_log_line(app, "[ocrpack] already installed key=" + std::string(pack->key));
    set_last_pack_result(pack->key, "already_installed");
    call.resolve(install_answer("already_installed", true));
    return;
  }
  if (!begin_pack_install(pack->key)) {
    call.resolve(install_answer("busy", false));
    return;
  }
  // The call moves into the flow here, so from now on only finish can answer it.
  auto flow = std::make_shared<InstallFlow>(app, std::move(call), *pack);
  flow->guard.arm();
  flow->log("install start " + key_field(*pack));
  flow->log("wait start " + key_field(*pack) + " timeout_secs=" + std::to_string(PACK_INSTALL_TIMEOUT_SECS));
  app.tasks.spawn_blocking([flow] {
    try {
      flow->outcome = run_elevated_powershell(flow->app, flow->pack);
    } catch (...) {
      // An exception must not skip the spawn below, or the page would never get its answer; it
      // becomes an ordinary failure instead.
      flow->outcome = platform::InstallerOutcome::failure("join_failed");
    }
    // Hops off the blocking pool, so the checks and timers that follow do not hold one of its
    // threads.
    flow->app.tasks.spawn([flow] { after_installer(flow); });
  });
}

}  // namespace orlu
