#pragma once
// The pages and everything they load, compiled into the program as Brotli streams. The
// table is generated at build time from the built pages; nothing is read from disk at run
// time and nothing changes the table.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace orlu::config {

struct AssetEntry {
  std::string_view path;    // "/index.html", "/assets/…": the file's path below the pages' root
  std::string_view stored;  // one Brotli stream of the whole file; identical files share it
  uint32_t content_size;    // bytes of the file itself
};

struct AssetDisplacement {
  uint32_t d1;
  uint32_t d2;
};

struct AssetTable {
  uint64_t key = 0;
  std::span<const AssetDisplacement> displacements;
  std::span<const AssetEntry> entries;  // in slot order

  // The entry whose path is exactly `path`, or nullptr. No probing, no allocation.
  const AssetEntry* find(std::string_view path) const;
};

// The file's bytes.
Result<std::string> decompress_asset(const AssetEntry& entry);

// The Content-Type the path's extension implies.
std::string_view asset_content_type(std::string_view path);

// The table of the built pages, linked into the program by the build.
const AssetTable& embedded_assets();

}  // namespace orlu::config
