#include <sys/stat.h>

#include "core/app.hpp"
#include "shell_x11/harness.hpp"

namespace orlu::x11test {
namespace {

mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// The pages' storage holds the player's session tokens: the program's data and cache folders
// are the player's alone once the shell has started, those an older version left open too,
// and so are the log folder and file.
TEST_F(ShellTest, TheProgramsFoldersAreTheOwnersAlone) {
  const std::string& id = h.config.identifier;
  for (const auto& dir : {h.root / "data" / id, h.root / "data" / id / "webview", h.root / "cache" / id,
                          h.root / "cache" / id / "webview"}) {
    EXPECT_EQ(mode_of(dir), 0700u) << dir;
  }
  append_log_line(h.app, "[app] a line for the folder test");
  EXPECT_EQ(mode_of(h.log_file().parent_path()), 0700u);
  EXPECT_EQ(mode_of(h.log_file()), 0600u);
}

}  // namespace
}  // namespace orlu::x11test
