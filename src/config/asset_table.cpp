/*
 * Finds an embedded file by path, unpacks it and names its content type. The lookup hashes the
 * path once, picks a displacement pair, and lands on a single slot whose stored path decides hit
 * or miss. The entry found is what decompress_asset takes; the content type depends on the path
 * alone.
 */
#include "config/asset_table.hpp"

#include <brotli/decode.h>

#include "config/asset_hash.hpp"

namespace orlu::config {

const AssetEntry* AssetTable::find(std::string_view path) const {
  // Both sizes are used as divisors below, so an empty table must return first.
  if (entries.empty() || displacements.empty()) return nullptr;
  AssetHashes h = asset_hash(key, path);
  const AssetDisplacement& d = displacements[h.g % displacements.size()];
  const AssetEntry& e = entries[asset_slot(h, d.d1, d.d2, static_cast<uint32_t>(entries.size()))];
  // The hash sends unknown paths to some slot too, so only this comparison tells a real hit from a
  // stranger's entry.
  return e.path == path ? &e : nullptr;
}

// Decoding must give exactly content_size bytes; a shorter, longer or damaged stream becomes an
// error, not a truncated file.
Result<std::string> decompress_asset(const AssetEntry& entry) {
  std::string out(entry.content_size, '\0');
  size_t decoded = out.size();
  // One extra byte of room shows a stream that would decode to more than it should.
  out.push_back('\0');
  // The decoder reads this as the available room and overwrites it with the number of bytes
  // written.
  size_t room = out.size();
  BrotliDecoderResult r =
      BrotliDecoderDecompress(entry.stored.size(), reinterpret_cast<const uint8_t*>(entry.stored.data()), &room,
                              reinterpret_cast<uint8_t*>(out.data()));
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return err("asset " + std::string(entry.path) + ": corrupt stream");
  // For a content size of 100 the room is 101. A stream of 99 or 101 bytes decodes but is refused
  // here, and a longer one already fails above for lack of room.
  if (room != decoded) return err("asset " + std::string(entry.path) + ": unexpected size");
  // Drops the spare byte so that the caller gets only the file.
  out.resize(decoded);
  return out;
}

// The match is exact and case-sensitive, so ".PNG" gets the generic binary type, as does a name
// without an extension.
std::string_view asset_content_type(std::string_view path) {
  struct Type {
    std::string_view ext, type;
  };
  static constexpr Type types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
  };
  size_t slash = path.rfind('/');
  // Only the last path segment is searched, so the dot in "/v1.2/readme" is not taken for an
  // extension. In "/app.min.js" the last dot counts, giving ".js".
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string_view ext = name.substr(dot);
    for (const auto& t : types)
      if (t.ext == ext) return t.type;
  }
  return "application/octet-stream";
}

}  // namespace orlu::config
