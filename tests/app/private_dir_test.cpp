#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/log_commands.hpp"
#include "platform/private_dir.hpp"
#include "support/test_app.hpp"

namespace orlu {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// The log and the program's data hold session tokens and what the player read: other users
// of the machine may neither list nor open them, whatever the umask, and folders of older
// versions with the usual 0755 are closed too.
TEST(PrivateFolders, FoldersAreMadeAndTightenedForTheOwnerAlone) {
  test::TempDir tmp;
  const mode_t old_umask = ::umask(022);
  struct Case {
    const char* what;
    fs::path dir;
    std::optional<mode_t> existing;  // made beforehand with this mode
  } cases[] = {
      {"new, with new parents", tmp.path() / "a" / "b" / "c", std::nullopt},
      {"old and open to all", tmp.path() / "open", 0755},
      {"old and open to its group", tmp.path() / "group", 0750},
      {"old and writable by all", tmp.path() / "world", 0777},
      {"already private", tmp.path() / "private", 0700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.existing) {
      ASSERT_EQ(::mkdir(c.dir.c_str(), 0700), 0);
      ASSERT_EQ(::chmod(c.dir.c_str(), *c.existing), 0);
    }
    ASSERT_TRUE(platform::make_private_dir(c.dir));
    EXPECT_EQ(mode_of(c.dir), 0700u);
  }
  EXPECT_EQ(mode_of(tmp.path() / "a"), 0700u) << "a parent made for it";
  EXPECT_EQ(mode_of(tmp.path() / "a" / "b"), 0700u);
  std::ofstream(tmp.path() / "file") << "x";
  EXPECT_FALSE(platform::make_private_dir(tmp.path() / "file"));
  EXPECT_FALSE(platform::make_private_dir(tmp.path() / "file" / "below"));
  ::umask(old_umask);
}

TEST(PrivateFolders, TheLogFolderAndFileAreTheOwnersAlone) {
  const mode_t old_umask = ::umask(022);
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "a log folder of an older version" : "a fresh log folder");
    test::TestApp t;
    if (existed) {
      fs::create_directories(t.log_dir());
      ASSERT_EQ(::chmod(t.log_dir().c_str(), 0755), 0);
    }
    append_log_line(t.app, "[app] a line");
    EXPECT_EQ(mode_of(t.log_dir()), 0700u);
    EXPECT_EQ(mode_of(t.log_dir() / "orlu.log"), 0600u);
  }
  test::TestApp t;
  (void)open_log_dir(t.app);  // the folder is made before the file manager is asked
  EXPECT_EQ(mode_of(t.log_dir()), 0700u);
  ::umask(old_umask);
}

// The log and its rotated older half as an older version left them, open to everyone: closed
// when the program first writes to its log, and their lines kept. Another file beside them is
// not the log's to change.
TEST(PrivateFolders, LogFilesLeftOpenByAnOlderVersionAreClosed) {
  test::TestApp t;
  fs::create_directories(t.log_dir());
  const fs::path log = t.log_dir() / "orlu.log", older = t.log_dir() / "orlu.log.1";
  const fs::path other = t.log_dir() / "notes.txt";
  for (const auto& f : {log, older, other}) {
    std::ofstream(f) << "an earlier line\n";
    ASSERT_EQ(::chmod(f.c_str(), 0644), 0);
  }
  append_log_line(t.app, "[app] a line");
  EXPECT_EQ(mode_of(log), 0600u);
  EXPECT_EQ(mode_of(older), 0600u);
  EXPECT_EQ(mode_of(other), 0644u);
  EXPECT_EQ(t.log_text().rfind("an earlier line\n", 0), 0u) << t.log_text();
}

TEST(PrivateFolders, AFileIsClosedOnlyWhenItIsOursAndOpen) {
  test::TempDir tmp;
  struct Case {
    const char* what;
    fs::path file;
    std::optional<mode_t> existing;
    mode_t after;
  } cases[] = {
      {"open to all", tmp.path() / "open", 0644, 0600},
      {"open to its group", tmp.path() / "group", 0640, 0600},
      {"writable by all, runnable by its owner", tmp.path() / "world", 0777, 0700},
      {"already private", tmp.path() / "private", 0600, 0600},
      {"missing", tmp.path() / "missing", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.existing) {
      std::ofstream(c.file) << "x";
      ASSERT_EQ(::chmod(c.file.c_str(), *c.existing), 0);
    }
    EXPECT_TRUE(platform::make_private_file(c.file));
    EXPECT_EQ(mode_of(c.file), c.after);
  }
  // What a link leads to is not the link's folder's to close.
  std::ofstream(tmp.path() / "shared") << "x";
  ASSERT_EQ(::chmod((tmp.path() / "shared").c_str(), 0644), 0);
  fs::create_symlink(tmp.path() / "shared", tmp.path() / "link");
  EXPECT_TRUE(platform::make_private_file(tmp.path() / "link"));
  EXPECT_EQ(mode_of(tmp.path() / "shared"), 0644u);
}

}  // namespace
}  // namespace orlu
