/*
 * Finds a newer release, fetches its package and swaps it in for the running executable. The steps
 * build on each other in the order check, download, install, restart: download takes the release
 * that check found, and install takes the path of the verified file. The network steps are
 * asynchronous; their callbacks hold a shared pointer to the service and report through done. The
 * package lies in a staged file that is removed unless download hands it over, and from then on
 * install is responsible for it.
 */
#include "updater/service.hpp"

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>

#include "util/fetch.hpp"
#include "util/json.hpp"
#include "util/json_limits.hpp"
#include "util/url.hpp"

namespace orlu::updater {

namespace {

constexpr std::chrono::seconds kManifestTimeout{30};
constexpr std::chrono::minutes kDownloadTimeout{30};
constexpr uint64_t kManifestMaxBytes = 1u << 20;
// Redirects followed after the first request, so one endpoint costs at most six requests.
constexpr int kMaxRedirects = 5;

Failure fail(FailureKind kind, std::string detail) { return Failure{kind, std::move(detail)}; }

// Names are compared letter for letter, and the first match wins. A missing header looks the same
// as an empty one.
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

// The last answer of a manifest request, or why the redirects were not followed.
struct Fetched {
  http::Reply reply;
  std::optional<Failure> insecure;
};

// A GET that follows redirects itself so that every hop stays on HTTPS.
void get_https(TaskRuntime& tasks, http::Client& client, std::string address, int hop,
               std::function<void(Fetched)> done) {
  http::Request req;
  req.url = address;
  req.headers = {{"Accept", "application/json"}};
  req.timeout = kManifestTimeout;
  // The client would follow a redirect without the HTTPS test below, so the redirect answer comes
  // back here instead.
  req.follow_redirects = false;
  req.max_body_bytes = kManifestMaxBytes;
  fetch(tasks, client, std::move(req),
        [&tasks, &client, address = std::move(address), hop, done = std::move(done)](http::Reply reply) mutable {
          if (!reply.ok()) return done({std::move(reply), std::nullopt});
          long s = reply.response->status;
          std::string location = header(*reply.response, "location");
          // A redirect without a Location, or one met at hop 5, is passed on as the answer;
          // check_from then sees a status outside 200 to 299 and moves to the next endpoint.
          if (s < 300 || s >= 400 || location.empty() || hop == kMaxRedirects)
            return done({std::move(reply), std::nullopt});
          // A relative Location is resolved against the address of this hop, not the endpoint's.
          // Hence the address is captured apart from the request, which was moved away.
          std::string next = url::resolve(address, location);
          if (!url::is_https(next))
            return done(
                {std::move(reply), fail(FailureKind::InsecureProtocol, "the manifest redirects to a plain address")});
          get_https(tasks, client, std::move(next), hop + 1, std::move(done));
        });
}

// The order of the checks matters: shape and version first, the platform entry only for a newer
// version. A manifest that is not newer therefore succeeds even when it lacks this platform, and
// its release has no url or signature.
Result<Release, Failure> parse_manifest(const std::string& body, const config::SemVer& current,
                                        const std::string& platform, bool& newer) {
  auto parsed = json_limits::parse(body, json_limits::kPeerAnswer);
  if (!parsed) return fail(FailureKind::ManifestInvalid, "the manifest is not JSON: " + parsed.error());
  Json doc = std::move(*parsed);
  if (!doc.is_object()) return fail(FailureKind::ManifestInvalid, "the manifest is not a JSON object");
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
  // An equal or older version stops here, such as 1.2.0 or 1.1.9 against a current 1.2.0.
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

// Asks for five bytes but compares four, so a file holding the bare ELF signature and nothing
// after it is refused.
bool looks_like_executable(const std::filesystem::path& package) {
  std::ifstream in(package, std::ios::binary);
  char head[5] = {0};
  in.read(head, 5);
  // The literal is split because a hex escape takes in every hex digit that follows, and the E
  // would become part of it.
  return in.gcount() == 5 && std::string_view(head, 4) ==
                                 "\x7f"
                                 "ELF";
}

// The package on its way to disk: a hidden file beside the executable, so the final rename
// stays on one file system. Only the thread driving the transfer writes to it.
struct StagedPackage {
  std::filesystem::path path;
  std::ofstream out;
  bool write_failed = false;

  // The transfer's callbacks share this object, so the file goes when the last of them is
  // destroyed, even if the final one never ran.
  ~StagedPackage() { discard(); }
  void discard() {
    if (path.empty()) return;
    out.close();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    path.clear();
  }
  // The file, now the caller's to install or remove.
  std::filesystem::path keep() { return std::exchange(path, {}); }
};

// For an executable named orlu and the random number 42 the name is .orlu.update-42; the number
// makes a clash with a leftover or a parallel download unlikely.
std::filesystem::path staged_name(const std::filesystem::path& exe) {
  std::random_device rd;
  // Appended piece by piece: GCC 12 at -O3 misreads `"." + std::string&&` (an insert at the
  // front) as an overlapping copy and warns.
  std::string name = ".";
  name += exe.filename().string();
  name += ".update-";
  name += std::to_string(rd());
  return exe.parent_path() / name;
}

}  // namespace

// Several kinds share the code "other"; what sets them apart is then left to the failure's kind
// and detail.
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

// Chosen at compile time. Given an empty key, parse_manifest answers UnsupportedArch, though only
// when the manifest's version is newer.
std::string this_platform_key() {
#if defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#else
  return "";
#endif
}

// The settings are checked before the service exists, so one unusable endpoint fails the build
// even when others are good. The service has to live in a shared pointer, since its callbacks get
// theirs from shared_from_this.
Result<std::shared_ptr<UpdateService>, Failure> UpdateService::build(const config::BuiltinConfig& config,
                                                                     ServiceEnv env) {
  if (config.updater.endpoints.empty()) return fail(FailureKind::NoEndpoints, "no update endpoint is configured");
  for (const auto& e : config.updater.endpoints) {
    if (!url::parseable(e)) return fail(FailureKind::EndpointInvalid, "the update endpoint is not an address: " + e);
    if (!url::is_https(e)) return fail(FailureKind::InsecureProtocol, "the update endpoint is not HTTPS: " + e);
  }
  auto key = parse_public_key_setting(config.updater.pubkey);
  if (!key) return fail(FailureKind::Signature, "the update public key cannot be read: " + key.error());
  if (!env.client) env.client = &http::default_client();
  if (!env.tasks) return fail(FailureKind::Other, "the update service has no task runtime");
  return std::shared_ptr<UpdateService>(new UpdateService(config, std::move(env), *key));
}

void UpdateService::check(CheckDone done) { check_from(0, std::nullopt, std::move(done)); }

// Tries the endpoints one by one, each call handling one index and passing its failure on as the
// last one. Transport failures and statuses outside 200 to 299 lead to the next endpoint; an
// insecure redirect or a manifest that cannot be used ends the check.
void UpdateService::check_from(size_t index, std::optional<Failure> last, CheckDone done) {
  if (index == config_.updater.endpoints.size()) {
    // A transport failure says more than "no manifest", so it wins when it was the last word.
    if (last && last->kind == FailureKind::Network) return done(*last);
    return done(fail(FailureKind::ManifestUnreadable, "no endpoint delivered a valid release manifest"));
  }
  auto self = shared_from_this();
  get_https(
      *env_.tasks, *env_.client, config_.updater.endpoints[index], 0,
      [self, index, done = std::move(done)](Fetched got) mutable {
        if (got.insecure) return done(*got.insecure);
        const http::Reply& reply = got.reply;
        if (!reply.ok()) return self->check_from(index + 1, transport_failure(reply.failure), std::move(done));
        if (reply.response->status < 200 || reply.response->status >= 300)
          return self->check_from(
              index + 1,
              fail(FailureKind::ManifestUnreadable, "the endpoint answered " + std::to_string(reply.response->status)),
              std::move(done));
        bool newer = false;
        auto release = parse_manifest(reply.response->body, self->config_.version, self->env_.platform_key, newer);
        if (!release) return done(std::move(release).take_error());
        if (!newer) return done(std::optional<Release>{});
        done(std::optional<Release>{std::move(*release)});
      });
}

void UpdateService::download(const Release& release, ChunkFn on_chunk, std::function<void()> on_received,
                             DownloadDone done) {
  if (!url::parseable(release.url)) return done(fail(FailureKind::Other, "the package address cannot be used"));
  if (!url::is_https(release.url)) return done(fail(FailureKind::InsecureProtocol, "the package address is not HTTPS"));
  if (env_.executable.empty()) return done(fail(FailureKind::Io, "the running executable is unknown"));
  auto staged = std::make_shared<StagedPackage>();
  staged->path = staged_name(env_.executable);
  staged->out.open(staged->path, std::ios::binary | std::ios::trunc);
  if (!staged->out) {
    staged->path.clear();  // nothing was made
    return done(fail(FailureKind::Io, "cannot write beside the executable"));
  }
  http::Request req;
  req.url = release.url;
  req.headers = {{"Accept", "application/octet-stream"}};
  req.timeout = kDownloadTimeout;
  // The package is checked against its signature, so where a redirect takes it matters less
  // than for the manifest; the client itself keeps to http and https.
  req.follow_redirects = true;
  req.max_body_bytes = env_.package_max_bytes;
  req.low_speed = env_.download_low_speed;
  // A failed write is remembered in the flag and answered with false. The final callback tests the
  // flag before the reply, so the error is reported as Io and not as a network failure.
  req.on_body = [staged](std::string_view piece) {
    staged->out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (!staged->out) staged->write_failed = true;
    return !staged->write_failed;
  };
  // Only the thread driving the transfer touches it, one chunk after another.
  auto seen = std::make_shared<uint64_t>(0);
  req.on_progress = [seen, on_chunk = std::move(on_chunk)](uint64_t received, std::optional<uint64_t> total) {
    // Turns running totals into increments: totals of 100, 100 and 250 give chunks of 100 and 150,
    // and the repeated total gives none.
    if (received > *seen) {
      on_chunk(received - *seen, total);
      *seen = received;
    }
    return true;
  };
  auto self = shared_from_this();
  fetch(*env_.tasks, *env_.client, std::move(req),
        [self, staged, signature = release.signature, on_received = std::move(on_received),
         done = std::move(done)](http::Reply reply) mutable {
          // The transfer may hold the package's file a while after it ends; a failed download
          // removes it here, before the failure is reported and another download can begin.
          auto failed = [&](Failure f) {
            staged->discard();
            done(std::move(f));
          };
          if (staged->write_failed) return failed(fail(FailureKind::Io, "writing the new executable failed"));
          if (!reply.ok()) {
            if (reply.failure.kind == http::FailureKind::BadUrl)
              return failed(fail(FailureKind::Other, reply.failure.message));
            return failed(fail(FailureKind::Network, reply.failure.message));
          }
          if (reply.response->status < 200 || reply.response->status >= 300)
            return failed(fail(FailureKind::HttpStatus,
                               "the package download answered " + std::to_string(reply.response->status)));
          // Closing writes out what the stream still buffers, so a full disk may show only now. It
          // must also happen before the signature is checked against the file.
          staged->out.close();
          if (!staged->out) return failed(fail(FailureKind::Io, "writing the new executable failed"));
          // Marks the end of the transfer, not acceptance: the signature has yet to be checked.
          on_received();
          if (auto v = verify_file_signature(self->key_, signature, staged->path); !v)
            return failed(fail(FailureKind::Signature, v.error()));
          // Handing over empties the staged path, so the destructor leaves the file for the
          // caller.
          done(staged->keep());
        });
}

// Consumes the package: it is renamed on success, and on failure its removal is attempted. The
// signature is not checked again, so the path should be one that download answered.
Result<void, Failure> UpdateService::install(const std::filesystem::path& package) {
  namespace fs = std::filesystem;
  auto io_fail = [&](const std::string& what) {
    std::error_code ec;
    fs::remove(package, ec);
    return fail(FailureKind::Io, what);
  };
  if (!looks_like_executable(package)) {
    std::error_code ec;
    fs::remove(package, ec);
    return fail(FailureKind::Package, "the package is not an executable");
  }
  const fs::path& exe = env_.executable;
  if (exe.empty()) return io_fail("the running executable is unknown");
  std::error_code ec;
  auto perms = fs::status(exe, ec).permissions();
  // When the current mode cannot be read, fall back to 0755 (rwxr-xr-x).
  if (ec)
    perms = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
            fs::perms::others_exec;
  // Done before the rename, so the executable's path does not come to name a file that cannot be
  // run.
  fs::permissions(package, perms | fs::perms::owner_exec, ec);
  if (ec) return io_fail("cannot make the new executable runnable: " + ec.message());
  // On POSIX systems the rename replaces the old file in one step, provided both lie on one file
  // system, and a process already running keeps the old contents.
  fs::rename(package, exe, ec);
  if (ec) return io_fail("cannot put the new executable in place: " + ec.message());
  return {};
}

// Passes on the executable's path, which names the new file once install has succeeded.
Result<void, Failure> UpdateService::restart() {
  if (!env_.restart) return fail(FailureKind::Shell, "no way to restart is known");
  if (auto r = env_.restart(env_.executable); !r) return fail(FailureKind::Shell, r.error());
  return {};
}

}  // namespace orlu::updater
