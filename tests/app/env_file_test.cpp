/*
 * Checks how a .env file reaches the process environment and, through it, the translator's choice
 * of provider. The tests write files into temporary folders and load them with that folder as
 * working directory, or pass text straight to the parser, then read the variables back.
 * Environment and working directory belong to the whole process, so each test has to undo what it
 * changes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "app/env_file.hpp"
#include "support/test_app.hpp"

namespace orlu {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A missing variable reads as a marker text, since a std::string must not be built from a null
// pointer.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "<unset>";
}

// Runs the start-up step from `cwd` and restores the working directory.
void load_from(const fs::path& cwd) {
  fs::path before = fs::current_path();
  fs::current_path(cwd);
  (void)load_env_file(".env");
  fs::current_path(before);
}

class EnvFileTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too. A leftover value would win over the file in the next test.
  void TearDown() override {
    for (const char* n : {"ORLU_T_A", "ORLU_T_B", "ORLU_T_C", "ORLU_T_D"}) unsetenv(n);
  }
  test::TempDir dir;
};

TEST_F(EnvFileTest, TheNearestRegularFileUpwardsIsApplied) {
  struct Case {
    const char* name;
    bool file_in_cwd;
    bool dir_named_env_in_cwd;
    bool file_in_parent;
    std::string expected;
  };
  const Case cases[] = {
      {"none anywhere", false, false, false, "<unset>"},
      {"parent only", false, false, true, "parent"},
      {"directory .env is passed over", false, true, true, "parent"},
      {"own file wins", true, false, true, "own"},
  };
  for (const auto& c : cases) {
    test::TempDir root;
    fs::path cwd = root.path() / "a" / "b";
    fs::create_directories(cwd);
    if (c.file_in_parent) write(root.path() / "a" / ".env", "ORLU_T_A=parent\n");
    if (c.file_in_cwd) write(cwd / ".env", "ORLU_T_A=own\n");
    if (c.dir_named_env_in_cwd) fs::create_directories(cwd / ".env");
    // Variables already set are kept, so the value of the case before would hide this one: "own
    // file wins" would still read "parent".
    unsetenv("ORLU_T_A");
    load_from(cwd);
    EXPECT_EQ(env("ORLU_T_A"), c.expected) << c.name;
  }
}

TEST_F(EnvFileTest, ExistingVariablesStayAndTheFirstBadLineStopsLoading) {
  setenv("ORLU_T_B", "from-process", 1);
  // Lines take effect one by one: the first is applied before the third fails, and the fourth is
  // not reached. The last hex escape ends at the O, which is no hex digit; a name starting with A
  // to F would be swallowed by it.
  write(dir.path() / ".env",
        "\xEF\xBB\xBFORLU_T_A=one\nORLU_T_B=file\nthis line is not an assignment\nORLU_T_C=late\n");
  load_from(dir.path());
  EXPECT_EQ(env("ORLU_T_A"), "one");  // the byte-order mark is skipped
  EXPECT_EQ(env("ORLU_T_B"), "from-process");
  EXPECT_EQ(env("ORLU_T_C"), "<unset>");
}

TEST_F(EnvFileTest, ValueSyntax) {
  struct Case {
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {"ORLU_T_D=plain", "plain"},
      {"ORLU_T_D = spaced  ", "spaced"},
      {"export ORLU_T_D=exported", "exported"},
      {"ORLU_T_D=\"quoted # not a comment\"", "quoted # not a comment"},
      {"ORLU_T_D='single \\n raw'", "single \\n raw"},
      {"ORLU_T_D=\"line\\nfeed\"", "line\nfeed"},
      {"ORLU_T_D=value # comment", "value"},
      {"ORLU_T_D=", ""},
      {"ORLU_T_D=\"multi\nline\"", "multi\nline"},
  };
  for (const auto& c : cases) {
    unsetenv("ORLU_T_D");
    ASSERT_TRUE(apply_env_text(std::string("# comment\n\n") + c.line + "\n")) << c.line;
    EXPECT_EQ(env("ORLU_T_D"), c.expected) << c.line;
  }
  EXPECT_FALSE(apply_env_text("ORLU_T_D=\"unterminated\n"));
  EXPECT_FALSE(apply_env_text("=novalue\n"));
}

TEST_F(EnvFileTest, DirectProviderChosenFromTheFileAtCreation) {
  test::TempDir root;
  write(root.path() / ".env", "ORLU_TRANSLATE_DIRECT=\n");
  unsetenv("ORLU_TRANSLATE_DIRECT");
  load_from(root.path());
  TranslatorService service;
  EXPECT_EQ(service.provider(), TranslateProvider::Direct);
  // TearDown does not clear this name. The second service is built once it is gone and reports
  // Backend.
  unsetenv("ORLU_TRANSLATE_DIRECT");
  TranslatorService backend;
  EXPECT_EQ(backend.provider(), TranslateProvider::Backend);
}

}  // namespace
}  // namespace orlu
