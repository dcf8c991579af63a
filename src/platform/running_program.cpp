/*
 * Finds the running executable through /proc and replaces the process image with another one,
 * passing the same arguments on.
 */
#include "platform/running_program.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace orlu::platform {

Result<std::filesystem::path> current_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return err("cannot find the running executable: " + ec.message());
  return p;
}

Outcome restart_as(const std::filesystem::path& executable) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (size_t start = 0; start < raw.size();) {
    // Arguments are separated by null bytes: "orlu\0--x\0" gives "orlu", then "--x" from offset 5,
    // and start reaches 9, the end. Empty arguments are kept.
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.emplace_back(raw, start, end - start);
    start = end + 1;
  }
  if (args.empty()) args.emplace_back();
  args[0] = executable.string();
  // These pointers lead into args, which must not change from here on.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A successful execv discards unwritten stream buffers.
  std::cout.flush();
  std::cerr.flush();
  execv(argv[0], argv.data());
  return err(std::string("cannot start the new version: ") + std::strerror(errno));
}

}  // namespace orlu::platform
