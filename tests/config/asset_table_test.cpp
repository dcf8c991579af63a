/*
 * Looks files up in compressed asset tables by path, decompresses them, and compares the bytes
 * with the folders on disk that the build names in macros. The same round trip runs over three
 * tables, and the small fixture table then serves for the finer rules: shared streams, exact paths
 * and broken data. Content types are checked from the path alone, without a table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "config/asset_table.hpp"

namespace orlu::config {
// Declared outside the unnamed namespace so that they link to definitions elsewhere; inside it
// they would be separate, undefined functions.
const AssetTable& fixture_assets();
const AssetTable& many_assets();

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings untranslated, as the result is compared byte for byte.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct TableCase {
  const char* name;
  // A function pointer, so no table is fetched until a test calls it.
  const AssetTable& (*table)();
  const char* folder;
};

const TableCase kTables[] = {
    {"fixture", fixture_assets, ORLU_FIXTURE_DIR},
    {"many", many_assets, ORLU_MANY_DIR},
    {"embedded", embedded_assets, ORLU_EMBEDDED_DIR},
};

TEST(AssetTable, EveryFileIsFoundAndDecompressesToItsBytes) {
  for (const auto& c : kTables) {
    SCOPED_TRACE(c.name);
    const AssetTable& table = c.table();
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(c.folder)) {
      if (!e.is_regular_file()) continue;
      ++files;
      std::string path = "/";
      // Table paths use forward slashes on every platform and start with one: img/one.bin under
      // the folder is looked up as "/img/one.bin".
      path += fs::relative(e.path(), c.folder).generic_string();
      const AssetEntry* entry = table.find(path);
      ASSERT_NE(entry, nullptr) << path;
      EXPECT_EQ(entry->path, path);
      auto bytes = decompress_asset(*entry);
      ASSERT_TRUE(bytes) << bytes.error();
      EXPECT_EQ(*bytes, read(e.path())) << path;
    }
    // The loop above only proves that no file is missing; equal counts also rule out stale or
    // repeated entries.
    EXPECT_EQ(table.entries.size(), files);
    for (const auto& entry : table.entries) {
      auto bytes = decompress_asset(entry);
      ASSERT_TRUE(bytes) << entry.path;
      EXPECT_EQ(bytes->size(), entry.content_size) << entry.path;
    }
  }
}

TEST(AssetTable, TheProgramCarriesBothWindowPages) {
  for (const char* page : {"/index.html", "/overlay.html"}) {
    const AssetEntry* entry = embedded_assets().find(page);
    ASSERT_NE(entry, nullptr) << page;
    auto bytes = decompress_asset(*entry);
    ASSERT_TRUE(bytes);
    EXPECT_NE(bytes->find("<html"), std::string::npos) << page;
  }
}

TEST(AssetTable, IdenticalFilesShareOneStream) {
  const AssetTable& t = fixture_assets();
  const AssetEntry* one = t.find("/img/one.bin");
  const AssetEntry* two = t.find("/img/two.bin");
  const AssetEntry* other = t.find("/index.html");
  ASSERT_TRUE(one && two && other);
  // Compares addresses, not contents: two equal copies stored separately would fail here.
  EXPECT_EQ(one->stored.data(), two->stored.data());
  EXPECT_NE(one->stored.data(), other->stored.data());
  std::set<const char*> streams;
  for (const auto& e : t.entries) streams.insert(e.stored.data());
  // Holds only while the fixture folder has exactly one pair of identical files; another duplicate
  // there changes the expected count.
  EXPECT_EQ(streams.size(), t.entries.size() - 1);
}

TEST(AssetTable, OnlyTheExactPathIsFound) {
  const AssetTable& t = fixture_assets();
  ASSERT_NE(t.find("/Styles.css"), nullptr);
  ASSERT_NE(t.find("/empty.txt"), nullptr);
  for (const char* path :
       {"/styles.css", "/STYLES.CSS", "/INDEX.html", "/index.HTML", "index.html", "/index.html/", "//index.html",
        "/./index.html", "/assets", "/assets/", "/", "", "/img/ONE.bin", "/img/one.bin ", "/missing.html"}) {
    EXPECT_EQ(t.find(path), nullptr) << '"' << path << '"';
  }
  // The path has 11 characters, so length 12 takes in the NUL; a lookup that compared C strings
  // would stop before it and match.
  EXPECT_EQ(t.find(std::string_view("/index.html\0", 12)), nullptr);
}

TEST(AssetTable, ABrokenStreamIsAnErrorNotGarbage) {
  const AssetEntry* real = fixture_assets().find("/index.html");
  ASSERT_NE(real, nullptr);
  struct Case {
    const char* name;
    AssetEntry entry;
  } cases[] = {
      {"not brotli", {"/x.html", "definitely not a brotli stream", 40}},
      {"truncated", {"/x.html", real->stored.substr(0, real->stored.size() / 2), real->content_size}},
      {"longer than recorded", {"/x.html", real->stored, real->content_size - 1}},
      {"shorter than recorded", {"/x.html", real->stored, real->content_size + 1}},
  };
  // Two cases keep a good stream and shift only the recorded size by one, so decompression must
  // check the size in both directions.
  for (const auto& c : cases) {
    auto r = decompress_asset(c.entry);
    EXPECT_FALSE(r) << c.name;
    if (!r) {
      EXPECT_NE(r.error().find("/x.html"), std::string::npos) << c.name;
    }
  }
}

// The extension is sought in the last path segment only: the dot in "/assets.d/noext" belongs to
// the folder, so the type falls back to application/octet-stream.
TEST(AssetTable, ContentTypeFollowsTheExtension) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/main-Bk7-9KUl.js", "text/javascript; charset=utf-8"},
      {"/assets/index-CifgvP8U.css", "text/css; charset=utf-8"},
      {"/icon-192.png", "image/png"},
      {"/vite.svg", "image/svg+xml"},
      {"/assets/kanit-thai-400-normal-Ab12Cd34.woff2", "font/woff2"},
      {"/assets/kanit-thai-400-normal-Ab12Cd34.woff", "font/woff"},
      {"/assets.d/noext", "application/octet-stream"},
      {"/README", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_content_type(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace orlu::config
