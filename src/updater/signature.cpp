/*
 * Parses minisign keys and signature files and checks signatures over a buffer or a file. Both
 * verify functions start with parse_signature, which settles the layout, the algorithm and the key
 * id before the signed data is looked at. They then give check_signed either the raw data or its
 * BLAKE2b digest, and it makes the two Ed25519 checks. The first step that fails ends the work
 * with an error text.
 */
#include "updater/signature.hpp"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "util/base64.hpp"

namespace orlu::updater {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b": a final
// newline adds no empty line, while blank lines in between are kept.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// sodium_init gives 0 on the first start, 1 when already started and -1 on failure. The static
// runs it once even with several threads, and a failure is remembered too.
bool init_sodium() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}

}  // namespace

Result<PublicKey> parse_public_key_text(std::string_view text) {
  std::string_view key_line;
  for (auto line : lines_of(text)) {
    // The first line that is neither empty nor a comment is taken as the key. Without one,
    // key_line stays empty and fails the length check below.
    if (line.empty() || starts_with(line, kUntrusted)) continue;
    key_line = line;
    break;
  }
  auto raw = base64_decode(key_line);
  // 42 bytes are 2 of algorithm, 8 of key id and 32 of key; checking the size first keeps the
  // copies at offsets 2 and 10 in bounds.
  if (!raw || raw->size() != 42) return err("the public key line is not a minisign key");
  if (raw->compare(0, 2, "Ed") != 0) return err("the public key is not an Ed25519 key");
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

// Two layers of Base64: the outer one yields the key text, whose key line is decoded again by
// parse_public_key_text.
Result<PublicKey> parse_public_key_setting(std::string_view base64_text) {
  auto text = base64_decode(base64_text);
  if (!text) return err("the public key setting is not Base64");
  return parse_public_key_text(*text);
}

namespace {

// A signature file taken apart and checked against the key, apart from the data it signs.
struct ParsedSignature {
  bool prehashed = false;
  std::string sig;     // algorithm, key id, signature
  std::string global;  // over the signature and the trusted comment
  std::string comment;
  // Skips 2 algorithm and 8 key id bytes, leaving 64 of the 74. Worked out on each call, so it
  // stays right after the struct has been moved.
  const unsigned char* sig_bytes() const { return reinterpret_cast<const unsigned char*>(sig.data() + 10); }
};

Result<ParsedSignature> parse_signature(const PublicKey& key, std::string_view signature) {
  if (!init_sodium()) return err("the signature library cannot start");
  auto text = base64_decode(signature);
  if (!text) return err("the signature is not Base64");
  auto lines = lines_of(*text);
  // untrusted comment, signature, trusted comment, global signature
  size_t i = 0;
  if (i < lines.size() && starts_with(lines[i], kUntrusted)) ++i;
  // With the untrusted comment i is 1 and four lines are needed, without it three; lines after
  // those are ignored.
  if (lines.size() < i + 3) return err("the signature file is incomplete");
  auto sig = base64_decode(lines[i]);
  if (!sig || sig->size() != 74) return err("the signature line cannot be decoded");
  if (!starts_with(lines[i + 1], kTrusted)) return err("the signature has no trusted comment");
  std::string_view comment = lines[i + 1].substr(kTrusted.size());
  auto global = base64_decode(lines[i + 2]);
  if (!global || global->size() != crypto_sign_BYTES) return err("the global signature cannot be decoded");

  ParsedSignature p;
  p.prehashed = sig->compare(0, 2, "ED") == 0;
  if (!p.prehashed && sig->compare(0, 2, "Ed") != 0) return err("unknown signature algorithm");
  // The key id only names the key, so a match proves nothing yet; comparing it here gives a wrong
  // key its own error instead of a plain mismatch.
  if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0) return err("the package was signed with another key");
  p.sig = std::move(*sig);
  p.global = std::move(*global);
  // Copied because `comment` is a view into the decoded text, which ends with this function.
  p.comment = std::string(comment);
  return p;
}

Outcome check_signed(const PublicKey& key, const ParsedSignature& p, const unsigned char* message, size_t size) {
  if (crypto_sign_verify_detached(p.sig_bytes(), message, size, key.key.data()) != 0)
    return err("the package signature does not match");
  // The global signature covers the 64 signature bytes followed by the comment without its prefix.
  // This ties the comment to this signature, so one taken from another release fails.
  std::string signed_comment(reinterpret_cast<const char*>(p.sig_bytes()), crypto_sign_BYTES);
  signed_comment.append(p.comment);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(p.global.data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()), signed_comment.size(),
                                  key.key.data()) != 0)
    return err("the trusted comment signature does not match");
  return {};
}

}  // namespace

Outcome verify_signature(const PublicKey& key, std::string_view signature, std::string_view data) {
  ORLU_TRY(ParsedSignature p, parse_signature(key, signature));
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  if (!p.prehashed) return check_signed(key, p, bytes, data.size());
  unsigned char digest[crypto_generichash_BYTES_MAX];
  crypto_generichash(digest, sizeof digest, bytes, data.size(), nullptr, 0);
  // The signed message is the full 64-byte digest itself. BLAKE2b mixes the output length into the
  // hash, so it must be the same here and in verify_file_signature.
  return check_signed(key, p, digest, sizeof digest);
}

Outcome verify_file_signature(const PublicKey& key, std::string_view signature, const std::filesystem::path& file) {
  ORLU_TRY(ParsedSignature p, parse_signature(key, signature));
  std::ifstream in(file, std::ios::binary);
  if (!in) return err("the package file cannot be read");
  if (!p.prehashed) {
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return err("the package file cannot be read");
    return check_signed(key, p, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<char> piece(1 << 20);
  // The last read usually falls short and sets the fail state, but gcount still counts its bytes,
  // so they are hashed before the loop ends. A file of 2.5 MiB takes reads of 1, 1 and 0.5 MiB.
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    auto got = in.gcount();
    if (got > 0)
      crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(piece.data()), static_cast<size_t>(got));
  }
  // A read error ends the loop just as the end of the file does; without this check a partial
  // digest would be reported as a signature mismatch.
  if (in.bad()) return err("the package file cannot be read");
  unsigned char digest[crypto_generichash_BYTES_MAX];
  crypto_generichash_final(&state, digest, sizeof digest);
  return check_signed(key, p, digest, sizeof digest);
}

}  // namespace orlu::updater
