#include <gtest/gtest.h>

#include <chrono>

#include "platform/x11/linux_system.hpp"

namespace orlu::x11test {
namespace {

using namespace std::chrono_literals;

// The opener of a folder is watched for a moment: one that ends with a failure within it is
// reported, one that ends well or keeps running (a file manager in the foreground) is not.
TEST(LinuxSystem, AWatchedProgramIsJudgedByHowItEnds) {
  auto system = platform::make_linux_system();
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string error;  // empty: started
  } cases[] = {
      {"true", {}, ""},
      {"false", {}, "false ended with status 1"},
      {"sh", {"-c", "exit 3"}, "sh ended with status 3"},
      {"sh", {"-c", "kill -9 $$"}, "sh ended by signal 9"},
      {"orlu-no-such-program", {}, "No such file or directory"},
  };
  for (const auto& c : cases) {
    auto r = system->spawn_watched(c.program, c.args, 5s);
    if (c.error.empty())
      EXPECT_TRUE(r) << c.program << ": " << r.error();
    else
      EXPECT_EQ(r ? std::string("started") : r.error(), c.error) << c.program;
  }
}

TEST(LinuxSystem, AProgramStillRunningAfterTheWatchCountsAsStarted) {
  auto system = platform::make_linux_system();
  auto began = std::chrono::steady_clock::now();
  auto r = system->spawn_watched("sleep", {"20"}, 200ms);
  EXPECT_TRUE(r) << r.error();
  // It returned while the program still ran, not when the program ended.
  EXPECT_LT(std::chrono::steady_clock::now() - began, 15s);
}

TEST(LinuxSystem, ABuildOutsideAnyPackageMayUpdateItself) {
  auto system = platform::make_linux_system();
  auto exe = system->executable_path();
  ASSERT_TRUE(exe) << exe.error();
  EXPECT_EQ(exe->filename(), "test_shell_x11");
  EXPECT_FALSE(system->has_package_identity());
}

}  // namespace
}  // namespace orlu::x11test
