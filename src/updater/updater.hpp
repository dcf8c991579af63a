#pragma once
// The update flow: the start-up and manual checks, the install prompt, and the download and
// installation task. One process-wide flag lets only one check, prompt or download exist.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "shell/shell.hpp"
#include "util/http.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu {

struct App;

// What the update flow of one application uses from its surroundings.
// Unset pieces take the real ones: the shared HTTPS client, the running executable,
// restarting in place.
struct UpdaterEnv {
  http::Client* client = nullptr;
  std::optional<std::filesystem::path> executable;
  std::function<Outcome(const std::filesystem::path&)> restart;
  std::optional<std::string> platform_key;
  // The start-up check waits this long first; nullopt leaves it out altogether.
  std::optional<std::chrono::milliseconds> startup_delay = std::chrono::seconds(4);
  // The service's own limits unless set.
  std::optional<uint64_t> package_max_bytes;
  std::optional<http::Request::LowSpeed> download_low_speed;
};

// `UpdateBusy`: taken by compare-and-swap, released by storing false.
std::atomic<bool>& update_busy();

// Ownership of `UpdateBusy`. It travels with the work (check, prompt, download) and
// releases the flag when the owner is destroyed while still holding it.
class BusyToken {
 public:
  static std::optional<BusyToken> try_take();
  BusyToken(BusyToken&& o) noexcept : held_(std::exchange(o.held_, false)) {}
  BusyToken& operator=(BusyToken&&) = delete;
  BusyToken(const BusyToken&) = delete;
  ~BusyToken() { release(); }
  void release() {
    if (std::exchange(held_, false)) update_busy().store(false);
  }
  // An installed update ends the process with the flag still taken.
  void keep_until_exit() { held_ = false; }

 private:
  BusyToken() : held_(true) {}
  bool held_;
};

// The progress rule of one download: an event per percent step with a known size, at most
// one per 200 ms without.
class DownloadProgress {
 public:
  explicit DownloadProgress(std::chrono::steady_clock::time_point start) : last_instant_(start) {}
  // The payload to emit for this chunk, or nullopt.
  std::optional<Json> on_chunk(uint64_t bytes, std::optional<uint64_t> total,
                               std::chrono::steady_clock::time_point now);

 private:
  uint64_t downloaded_ = 0;
  bool emitted_ = false;
  std::optional<uint8_t> last_percent_;
  std::chrono::steady_clock::time_point last_instant_;
};

// The install prompt for a found version.
shell::MessageDialog update_prompt(const std::string& version, const std::string& notes);

// The update flow's entry points; `env` is what it uses from its surroundings, nothing for
// the real pieces. The check_for_update command runs as a task.
void check_for_update_task(App& app, const UpdaterEnv* env, shell::PageCall call);
// Sets the updater up at start-up; an error text when it is unavailable.
Outcome register_updater(App& app, const UpdaterEnv* env);
// The start-up check, after its delay; the wait holds no worker.
void startup_update_check(App& app, const UpdaterEnv* env);

}  // namespace orlu
