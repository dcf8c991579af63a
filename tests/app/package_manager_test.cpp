#include <gtest/gtest.h>

#include <fstream>

#include "platform/package_manager.hpp"
#include "support/test_app.hpp"

namespace orlu {
namespace {

namespace fs = std::filesystem;

// Whether the program counts as installed by apt decides whether it may replace its own
// executable; a wrong yes stops updates, a wrong no lets the program fight apt.
TEST(PackageManager, AFileCountsAsPackagedOnlyWhenItsPackageListsIt) {
  test::TempDir root;
  fs::path usr_bin = root.path() / "usr" / "bin";
  fs::create_directories(usr_bin);
  std::ofstream(usr_bin / "orlu") << "exe";
  fs::create_symlink("usr/bin", root.path() / "bin");
  fs::path list = root.path() / "orlu.list";
  std::ofstream(list) << "/.\n"
                      << root.path().string() << "/usr\n"
                      << (usr_bin / "orlu").string() << "\n"
                      << root.path().string() << "/usr/share/applications/orlu.desktop\n";

  EXPECT_TRUE(platform::listed_in_package(usr_bin / "orlu", list));
  // The same file reached through a linked folder.
  EXPECT_TRUE(platform::listed_in_package(root.path() / "bin" / "orlu", list));
  // A build in a source tree, a copy elsewhere, a file of another name.
  EXPECT_FALSE(platform::listed_in_package(root.path() / "build" / "src" / "orlu", list));
  EXPECT_FALSE(platform::listed_in_package(root.path() / "usr" / "local" / "bin" / "orlu", list));
  EXPECT_FALSE(platform::listed_in_package(usr_bin / "orlu-helper", list));
  // No package record at all.
  EXPECT_FALSE(platform::listed_in_package(usr_bin / "orlu", root.path() / "missing.list"));
}

}  // namespace
}  // namespace orlu
