#include "updater/service.hpp"

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>

#include "util/json.hpp"
#include "util/url.hpp"

namespace orlu::updater {

namespace {

constexpr std::chrono::seconds kManifestTimeout{30};
constexpr std::chrono::minutes kDownloadTimeout{30};
constexpr uint64_t kManifestMaxBytes = 1u << 20;
constexpr uint64_t kPackageMaxBytes = uint64_t{1} << 30;
constexpr int kMaxRedirects = 5;

Failure fail(FailureKind kind, std::string detail) { return Failure{kind, std::move(detail)}; }

std::string header(const http::Response& r, std::string_view name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return v;
  return {};
}

// A transport failure of the client; the message may hold the address, which is no secret
// here but is kept out of the reason anyway.
Failure transport_failure(const http::Failure& f) {
  if (f.kind == http::FailureKind::BadUrl) return fail(FailureKind::EndpointInvalid, f.message);
  return fail(FailureKind::Network, f.message);
}

// A GET that follows redirects itself so that every hop stays on HTTPS.
http::Reply get_https(http::Client& client, std::string address, std::optional<Failure>& insecure) {
  for (int hop = 0;; ++hop) {
    http::Request req;
    req.url = address;
    req.headers = {{"Accept", "application/json"}};
    req.timeout = kManifestTimeout;
    req.follow_redirects = false;
    req.max_body_bytes = kManifestMaxBytes;
    http::Reply reply = client.send(req);
    if (!reply.ok()) return reply;
    long s = reply.response->status;
    std::string location = header(*reply.response, "location");
    if (s < 300 || s >= 400 || location.empty() || hop == kMaxRedirects) return reply;
    address = url::resolve(address, location);
    if (!url::is_https(address)) {
      insecure = fail(FailureKind::InsecureProtocol, "the manifest redirects to a plain address");
      return reply;
    }
  }
}

Result<Release, Failure> parse_manifest(const std::string& body, const config::SemVer& current, const std::string& platform,
                                bool& newer) {
  Json doc = Json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail(FailureKind::ManifestInvalid, "the manifest is not a JSON object");
  auto text_field = [&](const char* key, bool required, std::string& out) -> bool {
    auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return !required;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  Release r;
  if (!text_field("version", true, r.version) || !text_field("notes", false, r.notes) ||
      !text_field("pub_date", false, r.pub_date))
    return fail(FailureKind::ManifestInvalid, "the manifest's version, notes or date is not text");
  auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object())
    return fail(FailureKind::ManifestInvalid, "the manifest has no platform table");
  auto version = config::parse_semver(r.version);
  if (!version) return fail(FailureKind::VersionInvalid, "the manifest's version is not a version: " + r.version);
  newer = config::compare_semver(*version, current) > 0;
  if (!newer) return r;
  if (platform.empty()) return fail(FailureKind::UnsupportedArch, "no update packages exist for this processor");
  auto entry = platforms->find(platform);
  if (entry == platforms->end()) return fail(FailureKind::PlatformMissing, "the manifest has no entry for " + platform);
  if (!entry->is_object()) return fail(FailureKind::ManifestInvalid, "the platform entry is not an object");
  auto url = entry->find("url");
  auto sig = entry->find("signature");
  if (url == entry->end() || !url->is_string() || sig == entry->end() || !sig->is_string())
    return fail(FailureKind::ManifestInvalid, "the platform entry lacks its url or signature");
  r.url = url->get<std::string>();
  r.signature = sig->get<std::string>();
  return r;
}

bool looks_like_executable(const std::string& package) {
  return package.size() > 4 && package.compare(0, 4, "\x7f" "ELF") == 0;
}

}  // namespace

std::string_view reason_code(FailureKind kind) {
  switch (kind) {
    case FailureKind::NoEndpoints: return "no_endpoints";
    case FailureKind::Io: return "io";
    case FailureKind::VersionInvalid: return "version_invalid";
    case FailureKind::ManifestInvalid: return "manifest_invalid";
    case FailureKind::ManifestUnreadable: return "manifest_unreadable";
    case FailureKind::UnsupportedArch: return "unsupported_platform";
    case FailureKind::EndpointInvalid: return "endpoint_invalid";
    case FailureKind::Network: return "network";
    case FailureKind::PlatformMissing: return "platform_missing";
    case FailureKind::HttpStatus:
    case FailureKind::Signature:
    case FailureKind::InsecureProtocol:
    case FailureKind::Package:
    case FailureKind::Shell:
    case FailureKind::Other: return "other";
  }
  return "other";
}

std::string this_platform_key() {
#if defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#else
  return "";
#endif
}

Result<std::shared_ptr<UpdateService>, Failure> UpdateService::build(const config::BuiltinConfig& config, ServiceEnv env) {
  if (config.updater.endpoints.empty()) return fail(FailureKind::NoEndpoints, "no update endpoint is configured");
  for (const auto& e : config.updater.endpoints) {
    if (!url::parseable(e)) return fail(FailureKind::EndpointInvalid, "the update endpoint is not an address: " + e);
    if (!url::is_https(e)) return fail(FailureKind::InsecureProtocol, "the update endpoint is not HTTPS: " + e);
  }
  auto key = parse_public_key_setting(config.updater.pubkey);
  if (!key) return fail(FailureKind::Signature, "the update public key cannot be read: " + key.error());
  if (!env.client) env.client = &http::default_client();
  return std::shared_ptr<UpdateService>(new UpdateService(config, std::move(env), *key));
}

Result<std::optional<Release>, Failure> UpdateService::check() {
  std::optional<Failure> last;
  for (const auto& endpoint : config_.updater.endpoints) {
    std::optional<Failure> insecure;
    http::Reply reply = get_https(*env_.client, endpoint, insecure);
    if (insecure) return *insecure;
    if (!reply.ok()) {
      last = transport_failure(reply.failure);
      continue;
    }
    if (reply.response->status < 200 || reply.response->status >= 300) {
      last = fail(FailureKind::ManifestUnreadable, "the endpoint answered " + std::to_string(reply.response->status));
      continue;
    }
    bool newer = false;
    auto release = parse_manifest(reply.response->body, config_.version, env_.platform_key, newer);
    if (!release) return std::move(release).take_error();
    if (!newer) return std::optional<Release>{};
    return std::optional<Release>{std::move(*release)};
  }
  // A transport failure says more than "no manifest", so it wins when it was the last word.
  if (last && last->kind == FailureKind::Network) return *last;
  return fail(FailureKind::ManifestUnreadable, "no endpoint delivered a valid release manifest");
}

Result<std::string, Failure> UpdateService::download(const Release& release,
                                             const std::function<void(uint64_t, std::optional<uint64_t>)>& on_chunk,
                                             const std::function<void()>& on_received) {
  if (!url::parseable(release.url)) return fail(FailureKind::Other, "the package address cannot be used");
  if (!url::is_https(release.url)) return fail(FailureKind::InsecureProtocol, "the package address is not HTTPS");
  http::Request req;
  req.url = release.url;
  req.headers = {{"Accept", "application/octet-stream"}};
  req.timeout = kDownloadTimeout;
  // The package is checked against its signature, so where a redirect takes it matters less
  // than for the manifest; the client itself keeps to http and https.
  req.follow_redirects = true;
  req.max_body_bytes = kPackageMaxBytes;
  uint64_t seen = 0;
  req.on_progress = [&](uint64_t received, std::optional<uint64_t> total) {
    if (received > seen) {
      on_chunk(received - seen, total);
      seen = received;
    }
    return true;
  };
  http::Reply reply = env_.client->send(req);
  if (!reply.ok()) {
    if (reply.failure.kind == http::FailureKind::BadUrl) return fail(FailureKind::Other, reply.failure.message);
    return fail(FailureKind::Network, reply.failure.message);
  }
  if (reply.response->status < 200 || reply.response->status >= 300)
    return fail(FailureKind::HttpStatus, "the package download answered " + std::to_string(reply.response->status));
  on_received();
  if (auto v = verify_signature(key_, release.signature, reply.response->body); !v)
    return fail(FailureKind::Signature, v.error());
  return std::move(reply.response->body);
}

Result<void, Failure> UpdateService::install(const std::string& package) {
  if (!looks_like_executable(package)) return fail(FailureKind::Package, "the package is not an executable");
  namespace fs = std::filesystem;
  const fs::path& exe = env_.executable;
  if (exe.empty()) return fail(FailureKind::Io, "the running executable is unknown");
  std::random_device rd;
  // Appended piece by piece: GCC 12 at -O3 misreads `"." + std::string&&` (an insert at the
  // front) as an overlapping copy and warns.
  std::string name = ".";
  name += exe.filename().string();
  name += ".update-";
  name += std::to_string(rd());
  fs::path staged = exe.parent_path() / name;
  auto io_fail = [&](const std::string& what) {
    std::error_code ec;
    fs::remove(staged, ec);
    return fail(FailureKind::Io, what);
  };
  {
    std::ofstream out(staged, std::ios::binary | std::ios::trunc);
    if (!out) return io_fail("cannot write beside the executable: " + staged.string());
    out.write(package.data(), static_cast<std::streamsize>(package.size()));
    out.close();
    if (!out) return io_fail("writing the new executable failed");
  }
  {
    std::ifstream in(staged, std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || back != package) return io_fail("the new executable on disk differs from the verified package");
  }
  std::error_code ec;
  auto perms = fs::status(exe, ec).permissions();
  if (ec) perms = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec;
  fs::permissions(staged, perms | fs::perms::owner_exec, ec);
  if (ec) return io_fail("cannot make the new executable runnable: " + ec.message());
  fs::rename(staged, exe, ec);
  if (ec) return io_fail("cannot put the new executable in place: " + ec.message());
  return {};
}

Result<void, Failure> UpdateService::restart() {
  if (!env_.restart) return fail(FailureKind::Shell, "no way to restart is known");
  if (auto r = env_.restart(env_.executable); !r) return fail(FailureKind::Shell, r.error());
  return {};
}

}  // namespace orlu::updater
