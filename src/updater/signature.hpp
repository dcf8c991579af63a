#pragma once
// Minisign signatures of update packages, checked with libsodium against the configured
// public key. Both the prehashed ("ED", BLAKE2b-512 of the file) and the legacy ("Ed", the
// file itself) forms are accepted; the trusted comment's global signature must hold too.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace orlu::updater {

struct PublicKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> key{};
};

// The key text of the minisign format ("untrusted comment: ..." then the key line, or the
// key line alone).
Result<PublicKey> parse_public_key_text(std::string_view text);
// The configured form: Base64 of that text.
Result<PublicKey> parse_public_key_setting(std::string_view base64_text);

// `signature` is the Base64 of the whole minisign signature file, as update manifests carry it.
Outcome verify_signature(const PublicKey& key, std::string_view signature, std::string_view data);
// The same for a file. A prehashed signature is checked while the file is read piece by
// piece; only the legacy form needs the whole file in memory at once.
Outcome verify_file_signature(const PublicKey& key, std::string_view signature, const std::filesystem::path& file);

}  // namespace orlu::updater
