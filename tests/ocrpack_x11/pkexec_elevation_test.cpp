/*
 * Runs the package installer through a fake pkexec and checks the InstallerOutcome that comes
 * back. Each test makes a FakeSystemTools in a temporary directory, arranges the fakes, and points
 * a runner at their pkexec path. The tests and the fake scripts share nothing but files in that
 * directory: the package state, the next install result, the apt-get log and the arguments pkexec
 * was given. These files must be arranged before run_pack_installer is called, because the scripts
 * read them while it runs.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/x11/pkexec_elevation.hpp"
#include "support/test_app.hpp"

namespace orlu {
namespace {

namespace fs = std::filesystem;
using platform::InstallerOutcome;

// Keeps whitespace and newlines, since the iterators read the raw buffer. A file that was never
// written gives an empty string rather than an error, so a wrong path shows up only as a failed
// comparison.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of its statement, before the file is made executable.
// This order matters, as Linux refuses to execute a file that is still open for writing. Writing
// to an existing path replaces the script.
void write_script(const fs::path& p, const std::string& body) {
  std::ofstream(p) << "#!/bin/sh\n" << body;
  fs::permissions(p, fs::perms::owner_all);
}

// A stand-in for pkexec (it runs its arguments unprivileged, or answers as told) and for the
// package tools, which keep one package's state in a file.
class FakeSystemTools {
 public:
  FakeSystemTools() {
    fs::create_directories(bin());
    // Ignores its arguments and prints the whole state file. Without that file it exits with 1,
    // which is how a test expresses a package that dpkg does not know.
    write_script(bin() / "dpkg-query", "cat \"" + state_file().string() + "\" 2>/dev/null || exit 1\n");
    // install: the next state from the "install-result" file ("fail" keeps the state and fails).
    write_script(bin() / "apt-get", "d=\"" + dir.path().string() +
                                        "\"\necho \"$*\" >> \"$d/apt.log\"\n"
                                        "for a in \"$@\"; do case \"$a\" in\n"
                                        "  install) r=$(cat \"$d/install-result\"); [ \"$r\" = fail ] && exit 100;"
                                        " printf %s \"$r\" > \"$d/state\"; exit 0 ;;\n"
                                        "  remove) printf not-installed > \"$d/state\"; exit 0 ;;\n"
                                        "  update) exit 0 ;;\n"
                                        "esac; done\n");
    pkexec_runs("");
  }
  fs::path bin() const { return dir.path() / "bin"; }
  fs::path state_file() const { return dir.path() / "state"; }
  fs::path pkexec() const { return dir.path() / "pkexec"; }

  // `prelude` runs before the arguments are executed; it may exit instead.
  void pkexec_runs(const std::string& prelude) {
    // The arguments are saved one per line before the prelude runs, so they are recorded even when
    // the prelude exits. The prelude is pasted in as it is and needs its own closing newline.
    // Putting bin() first in PATH makes the installer script find the fake dpkg-query and apt-get,
    // and exec lets the command's own exit status become that of pkexec.
    write_script(pkexec(), "printf '%s\\n' \"$@\" > \"" + (dir.path() / "argv").string() + "\"\n" + prelude +
                               "PATH=\"" + bin().string() + ":$PATH\" exec \"$@\"\n");
  }
  void set_state(const std::string& s) { std::ofstream(state_file()) << s; }
  void set_install_result(const std::string& r) { std::ofstream(dir.path() / "install-result") << r; }
  std::string state() const { return slurp(state_file()); }
  std::string apt_log() const { return slurp(dir.path() / "apt.log"); }
  std::string argv() const { return slurp(dir.path() / "argv"); }
  // True once the fake pkexec has started, whatever happened afterwards, because saving its
  // arguments is its first step.
  bool ran() const { return fs::exists(dir.path() / "argv"); }

  test::TempDir dir;
};

platform::PackInstallJob job(std::string package = "tesseract-ocr-jpn",
                             std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  platform::PackInstallJob j;
  j.capability = "Language.OCR~~~ja-JP~0.0.1.0";
  j.debian_package = std::move(package);
  j.timeout = timeout;
  return j;
}

// The code tells the end states apart: 0 for installed, 1 for a failed install that left nothing
// behind, 4 for a package left half done and then removed. In the "left unpacked" row, install
// turns not-installed into unpacked, the removal turns it back into not-installed, and the answer
// is 4.
TEST(PkexecElevation, TheInstallerScriptKeepsTheExitCodeContract) {
  struct Case {
    const char* what;
    const char* initial;         // dpkg state before; "" for an unknown package
    const char* install_result;  // what apt-get install leaves
    int code;
    const char* final_state;
  };
  // "already installed" is paired with "fail" on purpose: an installer that tried again and
  // reported the result would not return 0.
  const Case cases[] = {
      {"already installed", "installed", "fail", 0, "installed"},
      {"installs", "not-installed", "installed", 0, "installed"},
      {"unknown package installs", "", "installed", 0, "installed"},
      {"install fails", "not-installed", "fail", 1, "not-installed"},
      {"half-installed is removed first, then installed", "half-installed", "installed", 0, "installed"},
      {"left unpacked is rolled back", "not-installed", "unpacked", 4, "not-installed"},
      {"half-configured again after the attempt", "half-configured", "half-configured", 4, "not-installed"},
  };
  for (const auto& c : cases) {
    FakeSystemTools tools;
    // An empty initial state writes no file at all; an empty file would make dpkg-query succeed
    // with no output instead.
    if (*c.initial) tools.set_state(c.initial);
    tools.set_install_result(c.install_result);
    auto runner = platform::make_pkexec_elevation({tools.pkexec().string(), "/bin/sh", std::chrono::milliseconds(10)});
    EXPECT_EQ(runner->run_pack_installer(job()), InstallerOutcome::exit_code(c.code)) << c.what;
    EXPECT_EQ(tools.state(), c.final_state) << c.what << "\n" << tools.apt_log();
  }
}

// The log must show install, update, install in that order. Both positions are asserted to exist
// first, since npos is the largest size_t and a missing update would pass the "less than" check.
// The last search starts at the update, so it cannot find the first install again.
TEST(PkexecElevation, AFailedInstallIsRetriedOnceAfterRefreshingThePackageLists) {
  FakeSystemTools tools;
  tools.set_state("not-installed");
  tools.set_install_result("fail");
  auto runner = platform::make_pkexec_elevation({tools.pkexec().string(), "/bin/sh", std::chrono::milliseconds(10)});
  EXPECT_EQ(runner->run_pack_installer(job()), InstallerOutcome::exit_code(1));
  const std::string log = tools.apt_log();
  size_t first = log.find("install -y --no-install-recommends tesseract-ocr-jpn");
  size_t update = log.find("update\n");
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(update, std::string::npos) << log;
  EXPECT_LT(first, update);
  EXPECT_NE(log.find("install -y --no-install-recommends tesseract-ocr-jpn", update), std::string::npos) << log;
}

// With sh -c, the word after the script becomes $0 and the next one $1, so "orlu-ocrpack" fills
// the name slot and the package arrives as $1. The installed state lets the run end with 0 without
// an install result being set.
TEST(PkexecElevation, ThePackageTravelsAsAnArgumentNotInsideTheScript) {
  FakeSystemTools tools;
  tools.set_state("installed");
  auto runner = platform::make_pkexec_elevation({tools.pkexec().string(), "/bin/sh", std::chrono::milliseconds(10)});
  ASSERT_EQ(runner->run_pack_installer(job()), InstallerOutcome::exit_code(0));
  const std::string script = platform::debian_pack_installer_script();
  EXPECT_EQ(script.find("tesseract"), std::string::npos);
  EXPECT_EQ(tools.argv(), "/bin/sh\n-c\n" + script + "\norlu-ocrpack\ntesseract-ocr-jpn\n");
}

// Each prelude ends the fake before it reaches exec, so the outcome depends on how pkexec itself
// ended. 126 and 127 become named failures, another code such as 3 passes through unchanged, and a
// process ended by a signal has no code to report.
TEST(PkexecElevation, PkexecAnswersAndProcessEndsMapToOutcomes) {
  struct Case {
    const char* what;
    const char* prelude;
    InstallerOutcome expected;
  };
  const Case cases[] = {
      {"prompt dismissed", "exit 126\n", InstallerOutcome::failure("elevation_declined")},
      {"not authorised", "exit 127\n", InstallerOutcome::failure("elevation_failed")},
      {"killed", "kill -KILL $$\n", InstallerOutcome::failure("exit_code_unavailable")},
      {"other code", "exit 3\n", InstallerOutcome::exit_code(3)},
  };
  for (const auto& c : cases) {
    FakeSystemTools tools;
    tools.pkexec_runs(c.prelude);
    auto runner = platform::make_pkexec_elevation({tools.pkexec().string(), "/bin/sh", std::chrono::milliseconds(10)});
    EXPECT_EQ(runner->run_pack_installer(job()), c.expected) << c.what;
  }
  FakeSystemTools tools;
  // No file exists at this path, so pkexec cannot be started, and the outcome is the same as for
  // exit code 127.
  auto missing = platform::make_pkexec_elevation(
      {(tools.dir.path() / "no-pkexec").string(), "/bin/sh", std::chrono::milliseconds(10)});
  EXPECT_EQ(missing->run_pack_installer(job()), InstallerOutcome::failure("elevation_failed"));
}

// The fake needs at least 1 s while the job allows 200 ms. Returning within 900 ms shows that the
// runner did not wait for the end, and the missing marker file confirms that the process was still
// busy. The loop then gives it up to 300 x 10 ms = 3 s to finish.
TEST(PkexecElevation, AnInstallerBeyondTheTimeOutIsLeftRunning) {
  FakeSystemTools tools;
  const fs::path done = tools.dir.path() / "finished";
  tools.pkexec_runs("sleep 1; touch \"" + done.string() + "\"; exit 0\n");
  auto runner = platform::make_pkexec_elevation({tools.pkexec().string(), "/bin/sh", std::chrono::milliseconds(10)});
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(runner->run_pack_installer(job("tesseract-ocr-jpn", std::chrono::milliseconds(200))),
            InstallerOutcome::failure("timeout"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
  EXPECT_FALSE(fs::exists(done));
  // Not stopped: it still finishes on its own.
  for (int i = 0; i < 300 && !fs::exists(done); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(done));
}

// The name is checked before pkexec is started, which ran() proves with fresh tools for each name.
// Empty and one-letter names, capitals, a leading hyphen, spaces, semicolons and underscores are
// refused; digits, plus signs, dots and inner hyphens are accepted.
TEST(PkexecElevation, PackageNamesThatAreNotDebianNamesRunNothing) {
  for (const char* name :
       {"", "x", "tesseract-ocr-jpn; rm -rf /", "Tesseract-ocr", "-tesseract", "tess ocr", "tesseract_ocr"}) {
    FakeSystemTools tools;
    auto runner = platform::make_pkexec_elevation({tools.pkexec().string(), "/bin/sh", std::chrono::milliseconds(10)});
    EXPECT_EQ(runner->run_pack_installer(job(name)), InstallerOutcome::failure("bad_capability_name")) << name;
    EXPECT_FALSE(tools.ran()) << name;
  }
  for (const char* name : {"tesseract-ocr-chi-sim", "g++", "libc6.1"})
    EXPECT_TRUE(platform::valid_debian_package_name(name));
}

}  // namespace
}  // namespace orlu
