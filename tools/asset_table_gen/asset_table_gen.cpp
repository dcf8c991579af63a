// Compresses every file below a folder of built pages into a C++ source holding the asset
// table: one Brotli stream per distinct file content, and a perfect hash over the paths.
//
//   asset_table_gen --input DIR --output FILE.cpp --function NAME
//
// NAME becomes `const orlu::config::AssetTable& orlu::config::NAME()`. The output is only
// rewritten when its text changes, so an unchanged page build recompiles nothing.
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/asset_hash.hpp"

namespace fs = std::filesystem;
using orlu::config::asset_hash;
using orlu::config::asset_mix;
using orlu::config::asset_slot;
using orlu::config::AssetHashes;

namespace {

struct File {
  std::string path;  // "/…"
  size_t stream;     // index into the distinct contents
  size_t size;
};

bool read_file(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return !in.bad();
}

bool is_text(const std::string& path) {
  for (const char* ext : {".html", ".js", ".mjs", ".css", ".svg", ".json", ".txt", ".webmanifest"}) {
    size_t n = std::strlen(ext);
    if (path.size() >= n && path.compare(path.size() - n, n, ext) == 0) return true;
  }
  return false;
}

std::string compress(const std::string& data, bool text) {
  size_t room = BrotliEncoderMaxCompressedSize(data.size());
  if (room == 0) room = data.size() + 1024;
  std::string out(room, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
                             data.size(), reinterpret_cast<const uint8_t*>(data.data()), &room,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(room);
  // Check the round trip here rather than find a broken page at run time.
  std::string back(data.size(), '\0');
  size_t back_size = back.size();
  if (BrotliDecoderDecompress(out.size(), reinterpret_cast<const uint8_t*>(out.data()), &back_size,
                              reinterpret_cast<uint8_t*>(back.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      back_size != data.size() || back != data) {
    throw std::runtime_error("brotli round trip failed");
  }
  return out;
}

struct Phf {
  uint64_t key = 0;
  std::vector<std::pair<uint32_t, uint32_t>> displacements;
  std::vector<size_t> slot_of;  // file index -> slot
};

// Hash and displace: buckets of about five paths, largest first, each given the first
// displacement pair that puts all its paths on free slots.
bool try_key(uint64_t key, const std::vector<File>& files, Phf& out) {
  uint32_t n = static_cast<uint32_t>(files.size());
  uint32_t buckets = std::max<uint32_t>(1, (n + 4) / 5);
  std::vector<AssetHashes> hashes;
  std::vector<std::vector<size_t>> members(buckets);
  for (size_t i = 0; i < files.size(); ++i) {
    hashes.push_back(asset_hash(key, files[i].path));
    members[hashes.back().g % buckets].push_back(i);
  }
  std::vector<uint32_t> order(buckets);
  for (uint32_t b = 0; b < buckets; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return members[a].size() > members[b].size(); });

  std::vector<bool> taken(n, false);
  out.key = key;
  out.displacements.assign(buckets, {0, 0});
  out.slot_of.assign(files.size(), 0);
  std::vector<uint32_t> slots;
  for (uint32_t b : order) {
    if (members[b].empty()) continue;
    bool placed = false;
    for (uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        slots.clear();
        bool ok = true;
        for (size_t i : members[b]) {
          uint32_t s = asset_slot(hashes[i], d1, d2, n);
          if (taken[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) {
            ok = false;
            break;
          }
          slots.push_back(s);
        }
        if (!ok) continue;
        for (size_t k = 0; k < slots.size(); ++k) {
          taken[slots[k]] = true;
          out.slot_of[members[b][k]] = slots[k];
        }
        out.displacements[b] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return false;
  }
  return true;
}

Phf build_phf(const std::vector<File>& files) {
  Phf phf;
  if (files.empty()) return phf;
  uint64_t seed = 0x6f726c75;  // fixed: the same pages give the same table
  for (int attempt = 0; attempt < 10000; ++attempt) {
    seed = asset_mix(seed);
    if (try_key(seed, files, phf)) return phf;
  }
  throw std::runtime_error("no perfect hash found");
}

std::string c_string(const std::string& s) {
  std::string out = "\"";
  size_t line = 0;
  for (unsigned char c : s) {
    if (line >= 120) {
      out += "\"\n    \"";
      line = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
      line += 1;
    } else {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
      line += 4;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, function;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--input")
      input = argv[i + 1];
    else if (a == "--output")
      output = argv[i + 1];
    else if (a == "--function")
      function = argv[i + 1];
  }
  if (input.empty() || output.empty() || function.empty()) {
    std::cerr << "usage: asset_table_gen --input DIR --output FILE.cpp --function NAME\n";
    return 2;
  }
  try {
    if (!fs::is_directory(input)) throw std::runtime_error("not a folder: " + input);
    std::vector<std::pair<std::string, fs::path>> found;
    for (const auto& e : fs::recursive_directory_iterator(input)) {
      if (!e.is_regular_file()) continue;
      found.emplace_back("/" + fs::relative(e.path(), input).generic_string(), e.path());
    }
    std::sort(found.begin(), found.end());

    std::vector<File> files;
    std::vector<std::string> streams;
    std::map<std::string, size_t> by_content;
    size_t content_bytes = 0, stored_bytes = 0;
    for (const auto& [path, p] : found) {
      std::string data;
      if (!read_file(p, data)) throw std::runtime_error("cannot read " + p.string());
      if (data.size() > 0xffffffffu) throw std::runtime_error("file too large: " + p.string());
      auto [it, fresh] = by_content.emplace(data, streams.size());
      if (fresh) streams.push_back(compress(data, is_text(path)));
      files.push_back({path, it->second, data.size()});
      content_bytes += data.size();
      stored_bytes += streams[it->second].size();
    }
    size_t distinct_bytes = 0;
    for (const auto& s : streams) distinct_bytes += s.size();
    Phf phf = build_phf(files);

    std::ostringstream o;
    o << "// Generated from the built pages by tools/asset_table_gen. Do not edit.\n"
      << "#include \"config/asset_table.hpp\"\n\nnamespace {\n\nusing orlu::config::AssetDisplacement;\n"
      << "using orlu::config::AssetEntry;\nusing orlu::config::AssetTable;\n\n";
    for (size_t i = 0; i < streams.size(); ++i)
      o << "const char s" << i << "[] =\n    " << c_string(streams[i]) << ";\n";
    std::vector<size_t> at_slot(files.size());
    for (size_t i = 0; i < files.size(); ++i) at_slot[phf.slot_of[i]] = i;
    if (!files.empty()) {
      o << "\nconst AssetEntry entries[] = {\n";
      for (size_t slot = 0; slot < files.size(); ++slot) {
        const File& f = files[at_slot[slot]];
        o << "    {" << c_string(f.path) << ", {s" << f.stream << ", sizeof s" << f.stream << " - 1}, " << f.size
          << "u},\n";
      }
      o << "};\n\nconst AssetDisplacement displacements[] = {\n";
      for (auto [d1, d2] : phf.displacements) o << "    {" << d1 << "u, " << d2 << "u},\n";
      o << "};\n\nconst AssetTable table{" << phf.key << "ull, displacements, entries};\n";
    } else {
      o << "\nconst AssetTable table{};\n";
    }
    o << "\n}  // namespace\n\nnamespace orlu::config {\nconst AssetTable& " << function
      << "() { return table; }\n}  // namespace orlu::config\n";

    std::string text = o.str(), old;
    if (!read_file(output, old) || old != text) {
      fs::create_directories(fs::path(output).parent_path());
      std::ofstream out(output, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out) throw std::runtime_error("cannot write " + output);
    }
    std::cout << "asset table " << function << ": " << files.size() << " entries, " << streams.size() << " streams, "
              << content_bytes << " content bytes, " << stored_bytes << " stored bytes (" << distinct_bytes
              << " in distinct streams)\n";
  } catch (const std::exception& e) {
    std::cerr << "asset_table_gen: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
