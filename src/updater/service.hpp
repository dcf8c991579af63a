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
  std::filesystem::path executable;  // the file the update replaces
  std::function<Outcome(const std::filesystem::path&)> restart;
  std::string platform_key;  // "linux-x86_64", ...; empty when the machine has none
};

// The manifest key of this build's platform; empty on an architecture without one.
std::string this_platform_key();

class UpdateService {
 public:
  static Result<std::shared_ptr<UpdateService>, Failure> build(const config::BuiltinConfig& config, ServiceEnv env);

  // nullopt when the manifest's version is not newer than ours.
  Result<std::optional<Release>, Failure> check();

  // Fetches the package; `on_chunk` sees each arrival (bytes, announced total), `on_received`
  // runs once the whole body is there, before the signature is checked.
  Result<std::string, Failure> download(const Release& release,
                                const std::function<void(uint64_t, std::optional<uint64_t>)>& on_chunk,
                                const std::function<void()>& on_received);

  // Writes the package beside the executable, reads it back, then renames it over the
  // executable, so the old program stays whole until the new one is complete.
  Result<void, Failure> install(const std::string& package);
  Result<void, Failure> restart();

 private:
  UpdateService(const config::BuiltinConfig& config, ServiceEnv env, PublicKey key)
      : config_(config), env_(std::move(env)), key_(key) {}

  const config::BuiltinConfig& config_;
  ServiceEnv env_;
  PublicKey key_;
};

}  // namespace orlu::updater
