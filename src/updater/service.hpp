#pragma once
// The update service: reads the release manifest, compares versions, downloads and verifies
// the package and puts it in place of the running executable. Every failure carries a kind,
// which the update flow turns into the reason code the pages and the log see.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/builtin_config.hpp"
#include "updater/signature.hpp"
#include "util/http.hpp"
#include "util/tasks.hpp"
#include "util/result.hpp"

namespace orlu::updater {

enum class FailureKind {
  NoEndpoints,
  Io,
  VersionInvalid,
  ManifestInvalid,
  ManifestUnreadable,
  UnsupportedArch,
  EndpointInvalid,
  Network,
  PlatformMissing,
  HttpStatus,
  Signature,
  InsecureProtocol,
  Package,
  Shell,
  Other,
};

struct Failure {
  FailureKind kind = FailureKind::Other;
  std::string detail;
};

// "no_endpoints", "io", "network", ... ; "other" for every kind without a code of its own.
std::string_view reason_code(FailureKind kind);

// One release as the manifest describes it for this platform.
struct Release {
  std::string version;  // as written in the manifest
  std::string notes;    // empty when the manifest has none
  std::string pub_date;
  std::string url;
  std::string signature;  // Base64 of the minisign signature file
};

// What the service needs from its surroundings; tests replace each piece.
struct ServiceEnv {
  http::Client* client = nullptr;
  TaskRuntime* tasks = nullptr;      // where the answers from the network are handled
  std::filesystem::path executable;  // the file the update replaces
  std::function<Outcome(const std::filesystem::path&)> restart;
  std::string platform_key;  // "linux-x86_64", ...; empty when the machine has none
  // The largest package taken; a larger one (announced or not) is refused.
  uint64_t package_max_bytes = uint64_t{1} << 30;
  // A package download slower than this gives up, however long its time-out still runs.
  http::Request::LowSpeed download_low_speed{1024, std::chrono::seconds(30)};
};

// The manifest key of this build's platform; empty on an architecture without one.
std::string this_platform_key();

// Reading the manifest and fetching the package wait on the network without holding a
// thread: each answers through a callback that runs as a task of `ServiceEnv::tasks` (or at
// once, for a failure found before anything is sent). The service stays alive until then.
class UpdateService : public std::enable_shared_from_this<UpdateService> {
 public:
  static Result<std::shared_ptr<UpdateService>, Failure> build(const config::BuiltinConfig& config, ServiceEnv env);

  // nullopt when the manifest's version is not newer than ours.
  using CheckDone = std::function<void(Result<std::optional<Release>, Failure>)>;
  void check(CheckDone done);

  // Fetches the package into a file beside the executable, never into memory; `on_chunk` sees
  // each arrival (bytes, announced total) on the network thread, `on_received` runs once the
  // whole body is there, before the signature is checked. `done` hears the file, checked
  // against its signature; on any failure nothing of it is left behind.
  using ChunkFn = std::function<void(uint64_t, std::optional<uint64_t>)>;
  using DownloadDone = std::function<void(Result<std::filesystem::path, Failure>)>;
  void download(const Release& release, ChunkFn on_chunk, std::function<void()> on_received, DownloadDone done);

  // Puts the checked package file (from `download`) in place of the executable with one
  // rename, so the old program stays whole until the new one is complete.
  Result<void, Failure> install(const std::filesystem::path& package);
  Result<void, Failure> restart();

 private:
  UpdateService(const config::BuiltinConfig& config, ServiceEnv env, PublicKey key)
      : config_(config), env_(std::move(env)), key_(key) {}

  // Tries the endpoints from `index` on; `last` is what the earlier ones failed with.
  void check_from(size_t index, std::optional<Failure> last, CheckDone done);

  const config::BuiltinConfig& config_;
  ServiceEnv env_;
  PublicKey key_;
};

}  // namespace orlu::updater
