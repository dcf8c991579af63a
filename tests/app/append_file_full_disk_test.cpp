// The log's appends on a file system that runs full: a small tmpfs of its own, mounted in a
// private mount namespace so nothing outside this test process sees it.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/append_file.hpp"

namespace orlu {
namespace {

namespace fs = std::filesystem;

TEST(AppendFile, FullDiskKeepsOnlyWholeLines) {
  fs::path dir = fs::temp_directory_path() / ("orlu-full-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=8k") != 0) {
    fs::remove(dir);
    GTEST_SKIP() << "a private tmpfs needs CAP_SYS_ADMIN";
  }
  fs::path file = dir / "orlu.log";
  // 96 bytes do not divide the 4 KiB pages, so the write that fills the disk is a short one.
  std::string line = std::string(95, 'x') + "\n";
  int written = 0;
  Outcome last;
  for (int i = 0; i < 1000; ++i) {
    last = platform::append_to_file(file, line);
    if (!last) break;
    ++written;
  }
  ASSERT_FALSE(last) << "the disk never ran full";
  EXPECT_EQ(last.error().rfind("write: ", 0), 0u) << last.error();
  EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(written) * line.size());

  // A shorter line that still fits once the half line is gone is written whole after it.
  std::string tail = "end\n";
  Outcome more = platform::append_to_file(file, tail);
  std::string text;
  {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string expected;
  for (int i = 0; i < written; ++i) expected += line;
  if (more) expected += tail;
  EXPECT_TRUE(text == expected) << "the file holds " << text.size() << " bytes, ending \""
                                << text.substr(text.size() > 20 ? text.size() - 20 : 0) << "\"";
  ::umount2(dir.c_str(), MNT_DETACH);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace orlu
