/*
 * Carries an update from the check through the prompt and the download to the restart, as a chain
 * of callbacks. run_update_check hands a found release to the dialog, an accepted answer spawns
 * the download, and the download's last callback installs and restarts. One BusyToken is passed
 * along the chain and released where it ends, except after a successful restart. The callbacks
 * keep a plain pointer to the App, which must outlive them.
 */
#include "updater/updater.hpp"

#include <limits>
#include <memory>

#include "config/builtin_config.hpp"
#include "config/event_names.hpp"
#include "core/app.hpp"
#include "platform/running_program.hpp"
#include "updater/service.hpp"
#include "util/tasks.hpp"
#include "util/text.hpp"

namespace orlu {

namespace {

std::atomic<bool> g_update_busy{false};

UpdaterEnv env_of(const UpdaterEnv* env) { return env ? *env : UpdaterEnv{}; }

// Takes each piece from `given` where it is set and the real one otherwise. The service is built
// anew for each check, so nothing carries over from an earlier one.
Result<std::shared_ptr<updater::UpdateService>, updater::Failure> build_service(const App& app,
                                                                                const UpdaterEnv* given) {
  UpdaterEnv env = env_of(given);
  updater::ServiceEnv s;
  s.client = env.client;
  s.tasks = &app.tasks;
  if (env.executable) {
    s.executable = *env.executable;
  } else if (auto exe = platform::current_executable()) {
    s.executable = *exe;
  }
  s.restart = env.restart ? env.restart : [](const std::filesystem::path& exe) { return platform::restart_as(exe); };
  s.platform_key = env.platform_key ? *env.platform_key : updater::this_platform_key();
  // Left unset, the defaults in ServiceEnv stand: 1 GiB for the package, and its own low-speed
  // limit.
  if (env.package_max_bytes) s.package_max_bytes = *env.package_max_bytes;
  if (env.download_low_speed) s.download_low_speed = *env.download_low_speed;
  return updater::UpdateService::build(app.config, std::move(s));
}

void log_line(const App& app, const std::string& line) { append_log_line(app, "[updater] " + line); }

// The check's answer and what the command reports of it.
struct CheckOutcome {
  enum Kind { NoUpdate, Found, Failed } kind = NoUpdate;
  std::string version;
  std::string reason;
};

// Install and restart failures come here too, so they are also logged with stage=download. The
// flag is released last, so no new check can start before this failure has been reported.
void fail_download(const App& app, const updater::Failure& f, BusyToken& busy) {
  std::string code(updater::reason_code(f.kind));
  log_line(app, "error stage=download reason=" + code);
  (void)app.shell.emit(events::kUpdateError, Json(code));
  busy.release();
}

// Starts the download and ends; the package is verified and installed by the task that
// handles its arrival. The flag travels with the download and is freed should it be dropped.
void download_and_install_update(App& app, std::shared_ptr<updater::UpdateService> service, updater::Release release,
                                 BusyToken busy) {
  const std::string v = release.version;
  log_line(app, "download start version=" + v);
  auto progress = std::make_shared<DownloadProgress>(std::chrono::steady_clock::now());
  // std::function needs a copyable callable and BusyToken can only be moved, hence the shared
  // pointer. When the last copy of the callback goes, the token's destructor frees the flag.
  // `progress` is shared so that copies of the callback add to one count.
  auto carried = std::make_shared<BusyToken>(std::move(busy));
  App* handle = &app;
  service->download(
      release,
      [handle, progress](uint64_t bytes, std::optional<uint64_t> total) {
        if (auto payload = progress->on_chunk(bytes, total, std::chrono::steady_clock::now()))
          (void)handle->shell.emit(events::kUpdateProgress, *payload);
      },
      [handle, v] {
        log_line(*handle, "download done version=" + v);
        (void)handle->shell.emit(events::kUpdateDownloadDone, Json(nullptr));
      },
      [handle, service, v, carried](Result<std::filesystem::path, updater::Failure> package) {
        App& app = *handle;
        if (!package) return fail_download(app, package.error(), *carried);
        if (auto installed = service->install(*package); !installed)
          return fail_download(app, installed.error(), *carried);
        log_line(app, "install done version=" + v);
        // The executable has already been replaced here, so a failed restart leaves the old
        // program running with the new file on disk.
        if (auto restarted = service->restart(); !restarted) return fail_download(app, restarted.error(), *carried);
        // Keeps further checks out while this process is on its way to ending.
        carried->keep_until_exit();
      });
}

void on_update_answer(App& app, std::shared_ptr<updater::UpdateService> service, updater::Release release,
                      shell::DialogAnswer answer, BusyToken busy) {
  using shell::DialogAnswer;
  // Any answer other than these three counts as declining.
  bool accepted = answer == DialogAnswer::Accept || answer == DialogAnswer::Ok || answer == DialogAnswer::Yes;
  if (!accepted) {
    log_line(app, "user declined version=" + release.version);
    busy.release();
    return;
  }
  // The flag moves into the download task.
  auto carried = std::make_shared<BusyToken>(std::move(busy));
  App* handle = &app;
  // `mutable` lets the task move the captured release and token out, so it can run only once. If
  // it is dropped before running, `carried` still frees the flag.
  app.tasks.spawn([handle, service, release = std::move(release), carried]() mutable {
    download_and_install_update(*handle, std::move(service), std::move(release), std::move(*carried));
  });
}

// The check; `done` hears its outcome as soon as the prompt has been handed to the dialog
// service, without waiting for the player. The flag travels with the check and is freed
// should the check be dropped on the way.
void run_update_check(App& app, const UpdaterEnv* env, bool manual, BusyToken busy,
                      std::function<void(CheckOutcome)> done) {
  log_line(app, manual ? "check start (manual)" : "check start");
  // Releases the flag before its result reaches `done`, so `done` may already start another check.
  // `app` is itself a reference, so the copy of this lambda kept by the check's callback refers to
  // the App and not to a local of this function.
  auto failed = [&app](const updater::Failure& f, BusyToken& busy) {
    CheckOutcome out{CheckOutcome::Failed, "", std::string(updater::reason_code(f.kind))};
    log_line(app, "error stage=check reason=" + out.reason);
    busy.release();
    return out;
  };
  auto service = build_service(app, env);
  if (!service) return done(failed(service.error(), busy));
  // Moved only after the service has been built, because the failure path above still uses `busy`
  // directly.
  auto carried = std::make_shared<BusyToken>(std::move(busy));
  App* handle = &app;
  auto svc = *service;
  // The callback holds `svc` itself, which keeps the service alive through the prompt and on into
  // the download.
  svc->check([handle, svc, carried, failed,
              done = std::move(done)](Result<std::optional<updater::Release>, updater::Failure> found) {
    App& app = *handle;
    if (!found) return done(failed(found.error(), *carried));
    // Two layers: the Result holds an error or an optional, and an empty optional means there is
    // nothing newer.
    if (!*found) {
      log_line(app, "no update (current=" + app.config.version_text + ")");
      carried->release();
      return done({CheckOutcome::NoUpdate, "", ""});
    }
    updater::Release release = std::move(**found);
    log_line(app, "update available version=" + release.version);
    // The outcome and the dialog copy what they need from `release` before it is moved into the
    // answer callback.
    CheckOutcome out{CheckOutcome::Found, release.version, ""};
    auto dialog = update_prompt(release.version, release.notes);
    // The answer callback owns the flag from here; a callback dropped unanswered frees it.
    app.shell.show_message_dialog(std::move(dialog),
                                  [handle, svc, release = std::move(release), carried](shell::DialogAnswer answer) {
                                    on_update_answer(*handle, svc, release, answer, std::move(*carried));
                                  });
    // The flag stays taken while the prompt is open, so a manual check made meanwhile is answered
    // "busy".
    done(std::move(out));
  });
}

// All three keys are present in every answer, with empty text sent as null: an error with reason
// "network" has a null version.
Json check_result(std::string_view status, const std::string& version = {}, const std::string& reason = {}) {
  Json out = Json::object();
  out["status"] = status;
  out["version"] = version.empty() ? Json(nullptr) : Json(version);
  out["reason"] = reason.empty() ? Json(nullptr) : Json(reason);
  return out;
}

}  // namespace

std::atomic<bool>& update_busy() { return g_update_busy; }

std::optional<BusyToken> BusyToken::try_take() {
  bool expected = false;
  // The swap succeeds only from false to true, so of several callers at once one gets the token.
  // The temporary returned below is emptied by the move into the optional, so its destructor does
  // not free the flag.
  if (!g_update_busy.compare_exchange_strong(expected, true)) return std::nullopt;
  return BusyToken();
}

std::optional<Json> DownloadProgress::on_chunk(uint64_t bytes, std::optional<uint64_t> total,
                                               std::chrono::steady_clock::time_point now) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  // Stops at the largest value instead of wrapping round, which would make the progress jump back.
  downloaded_ = bytes > kMax - downloaded_ ? kMax : downloaded_ + bytes;
  std::optional<uint8_t> percent;
  bool emit;
  if (total && *total != 0) {
    // The product is capped in the same way. 50 of 200 bytes gives 5000 / 200 = 25; more bytes
    // than announced are held at 100 below.
    uint64_t product = downloaded_ > kMax / 100 ? kMax : downloaded_ * 100;
    uint64_t p = product / *total;
    percent = static_cast<uint8_t>(p > 100 ? 100 : p);
    // With a total of 1000 and chunks of 4 bytes, the first emits 0 percent, the second (8 bytes)
    // nothing, and the third (12 bytes) 1 percent.
    emit = !emitted_ || !last_percent_ || *last_percent_ != *percent;
  } else {
    // Also taken for an announced total of zero, which keeps it out of the division. Chunks at 0,
    // 150 and 210 ms emit at 0 and 210, since the time is measured from the last event sent.
    emit = !emitted_ || now - last_instant_ >= std::chrono::milliseconds(200);
  }
  // A skipped chunk is still counted in downloaded_, so the next event includes its bytes.
  if (!emit) return std::nullopt;
  emitted_ = true;
  last_percent_ = percent;
  last_instant_ = now;
  Json payload = Json::object();
  payload["downloaded"] = downloaded_;
  payload["total"] = total ? Json(*total) : Json(nullptr);
  payload["percent"] = percent ? Json(*percent) : Json(nullptr);
  return payload;
}

shell::MessageDialog update_prompt(const std::string& version, const std::string& notes) {
  shell::MessageDialog d;
  d.title = "มีเวอร์ชันใหม่";
  d.message = "ORLU " + version + " พร้อมให้อัปเดตแล้ว";
  // Notes of nothing but white space are treated as absent, so the message gets no empty
  // paragraph.
  std::string trimmed = text::trim(notes);
  if (!trimmed.empty()) d.message += "\n\n" + trimmed;
  d.accept_label = "ติดตั้งเลย";
  d.decline_label = "ไว้ก่อน";
  return d;
}

void check_for_update_task(App& app, const UpdaterEnv* env, shell::PageCall call) {
  // Answered before the flag is touched, so an unsupported build never takes it.
  if (!is_unpackaged_build(app)) return call.resolve(check_result("unsupported"));
  auto busy = BusyToken::try_take();
  if (!busy) return call.resolve(check_result("busy"));
  run_update_check(app, env, true, std::move(*busy), [call = std::move(call)](CheckOutcome out) mutable {
    switch (out.kind) {
      case CheckOutcome::NoUpdate: return call.resolve(check_result("up_to_date"));
      case CheckOutcome::Found: return call.resolve(check_result("update_found", out.version));
      case CheckOutcome::Failed: return call.resolve(check_result("error", {}, out.reason));
    }
  });
}

// Builds a service only to learn whether it can be built, then drops it; each check makes its own.
Outcome register_updater(App& app, const UpdaterEnv* env) {
  auto service = build_service(app, env);
  if (!service) return err(service.error().detail);
  return {};
}

void startup_update_check(App& app, const UpdaterEnv* env) {
  auto delay = env_of(env).startup_delay;
  if (!delay) return;
  App* handle = &app;
  // The wait holds no flag and no worker.
  app.tasks.spawn_after(*delay, [handle, env] {
    auto busy = BusyToken::try_take();
    if (!busy) return;
    // Whatever it finds is reported to no page.
    run_update_check(*handle, env, false, std::move(*busy), [](CheckOutcome) {});
  });
}

}  // namespace orlu
