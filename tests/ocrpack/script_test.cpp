/*
 * Checks what is handed to the elevated installer, from the script text to the job that the fake
 * elevation records. A capability name is checked, placed in a PowerShell script, turned into
 * UTF-16LE and then base64, and passed as one parameter. The tests undo these steps and compare
 * with a script written out in full. The last test covers the words that outcomes and exit codes
 * become in the log.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include "ocrpack/install.hpp"
#include "ocrpack/installer_script.hpp"
#include "support/test_app.hpp"

namespace orlu {
namespace {

using namespace ocrpack;

// Decoded bytes are never more than the base64 characters, so a buffer of the text's size is
// enough, and len then cuts it down. With no ignore list and no end pointer, sodium fails on any
// stray character.
std::string decode_base64(const std::string& text) {
  std::string out(text.size(), '\0');
  size_t len = 0;
  EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                              nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  out.resize(len);
  return out;
}

// UTF-16LE bytes of ASCII text read back (every high byte must be 0).
std::string ascii_from_utf16le(const std::string& bytes) {
  EXPECT_EQ(bytes.size() % 2, 0u);
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    EXPECT_EQ(bytes[i + 1], '\0') << "at unit " << i / 2;
    out.push_back(bytes[i]);
  }
  return out;
}

// Written out so that any change to the generated script shows up here. The script swallows errors
// from adding and removing, and its exit code rests only on the state it reads at the end: 0 for
// installed, 4 for staged and removed again, 1 for the rest.
const char* const kKoreanScript =
    "$ErrorActionPreference = 'Stop'\n"
    "$n = 'Language.OCR~~~ko-KR~0.0.1.0'\n"
    "function Get-State {\n"
    "  try {\n"
    "    $c = Get-WindowsCapability -Online -Name $n\n"
    "    if ($c) { return $c.State.ToString() }\n"
    "  } catch { }\n"
    "  return 'Unknown'\n"
    "}\n"
    "if ((Get-State) -eq 'Staged') {\n"
    "  try { Remove-WindowsCapability -Online -Name $n | Out-Null } catch { }\n"
    "}\n"
    "if ((Get-State) -ne 'Installed') {\n"
    "  try { Add-WindowsCapability -Online -Name $n | Out-Null } catch { }\n"
    "}\n"
    "$s = Get-State\n"
    "if ($s -eq 'Installed') { exit 0 }\n"
    "if ($s -eq 'Staged') {\n"
    "  try { Remove-WindowsCapability -Online -Name $n | Out-Null } catch { }\n"
    "  exit 4\n"
    "}\n"
    "exit 1";

TEST(PackInstallerScript, TheEncodedParameterDecodesToTheExactScript) {
  EXPECT_EQ(pack_installer_script("Language.OCR~~~ko-KR~0.0.1.0"), kKoreanScript);

  const std::string prefix = "-NoProfile -NonInteractive -ExecutionPolicy Bypass -EncodedCommand ";
  std::string params = powershell_parameters("Language.OCR~~~ko-KR~0.0.1.0");
  ASSERT_EQ(params.compare(0, prefix.size(), prefix), 0);
  std::string b64 = params.substr(prefix.size());
  // Padded to full groups of four and free of blanks, which would split the parameter on the
  // command line.
  EXPECT_EQ(b64.size() % 4, 0u);
  EXPECT_EQ(b64.find_first_of(" \r\n"), std::string::npos);
  std::string bytes = decode_base64(b64);
  // No byte-order mark in front.
  ASSERT_GE(bytes.size(), 2u);
  // The explicit length is needed, as a plain literal would end at the zero byte.
  EXPECT_EQ(bytes.substr(0, 2), std::string("$\0", 2));
  std::string script = ascii_from_utf16le(bytes);
  EXPECT_EQ(script, kKoreanScript);
  EXPECT_NE(script.back(), '\n');
  EXPECT_EQ(script.find('\r'), std::string::npos);
}

TEST(PackInstallerScript, Utf16LittleEndianUnitsWithoutMarkOrTerminator) {
  struct Case {
    const char* text;
    std::vector<uint8_t> bytes;
  };
  // For U+1F600, taking off 0x10000 leaves 0xF600; its top ten bits, 0x3D, give the unit D83D and
  // its low ten, 0x200, give DE00, each stored low byte first.
  const Case cases[] = {
      {"", {}},
      {"A\n", {0x41, 0x00, 0x0A, 0x00}},
      {"\xC3\xA9", {0xE9, 0x00}},                      // U+00E9
      {"\xE0\xB8\x81", {0x01, 0x0E}},                  // U+0E01 Thai ko kai
      {"\xF0\x9F\x98\x80", {0x3D, 0xD8, 0x00, 0xDE}},  // U+1F600 as a surrogate pair
      {"\xFF", {0xFD, 0xFF}},                          // ill-formed input becomes U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(utf16le_script_bytes(c.text), c.bytes) << c.text;
}

TEST(PackInstallerScript, CapabilityNamesAreCheckedCharacterByCharacter) {
  for (const auto& p : OCR_PACKS) EXPECT_TRUE(valid_capability_name(p.capability)) << p.capability;
  // The name stands between single quotes in the script, so a quote in it would end the string and
  // let the rest run as commands.
  const std::pair<const char*, bool> cases[] = {
      {"Language.OCR~~~ko-KR~0.0.1.0", true},
      {"a_b-c.d~e", true},
      {"", false},
      {"Language.OCR~~~ko-KR'; Remove-Item C:\\ -Recurse; '", false},
      {"Language OCR", false},
      {"Language.OCR~~~k\xC3\xB6-KR", false},
      {"x\ty", false},
      {"x$y", false},
      {"x\"y", false},
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(valid_capability_name(name), ok) << name;
}

TEST(PackInstallerScript, ABadCapabilityNameStartsNothing) {
  test::TestApp t;
  for (const char* name : {"Language.OCR~~~ko-KR'", "Language OCR", "Language.OCR~~~\xED\x95\x9C", ""}) {
    OcrPack pack{"ko", name, "tesseract-ocr-kor"};
    // A bad name comes back as an ordinary failure outcome, before any job is made.
    auto outcome = run_elevated_powershell(t.app, pack);
    EXPECT_EQ(outcome, platform::InstallerOutcome::failure("bad_capability_name")) << name;
  }
  EXPECT_TRUE(t.elevation.jobs().empty());
}

TEST(PackInstallerScript, TheElevatedJobCarriesEveryPlatformsFormOfThePack) {
  test::TestApp t;
  ASSERT_TRUE(t.start());
  auto outcome = run_elevated_powershell(t.app, *find_pack("ko"));
  // With no outcome pushed, the fake elevation reports exit code 0.
  EXPECT_EQ(outcome, platform::InstallerOutcome::exit_code(0));
  auto jobs = t.elevation.jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].capability, "Language.OCR~~~ko-KR~0.0.1.0");
  EXPECT_EQ(jobs[0].powershell_parameters, powershell_parameters("Language.OCR~~~ko-KR~0.0.1.0"));
  EXPECT_EQ(jobs[0].debian_package, "tesseract-ocr-kor");
  EXPECT_EQ(jobs[0].timeout, std::chrono::milliseconds(900'000));
  // The main window owns the prompt when its handle is known, and nothing owns it otherwise.
  EXPECT_EQ(jobs[0].owner_window, t.shell.headless_window("main")->native_handle().value());
  // The handle is looked up anew for each run, so clearing it shows in the next job.
  t.shell.headless_window("main")->set_native_handle(std::nullopt);
  (void)run_elevated_powershell(t.app, *find_pack("ko"));
  EXPECT_FALSE(t.elevation.jobs().back().owner_window.has_value());
}

TEST(PackOutcomeText, ExitCodesAndFailureWords) {
  using platform::InstallerOutcome;
  // The lowest value is written as a subtraction because 2147483648 does not fit an int.
  const std::pair<InstallerOutcome, const char*> cases[] = {
      {InstallerOutcome::exit_code(0), "exit_ok"},
      {InstallerOutcome::exit_code(1), "exit_nonzero code=1"},
      {InstallerOutcome::exit_code(-1), "exit_nonzero code=-1"},
      {InstallerOutcome::exit_code(-2147483647 - 1), "exit_nonzero code=-2147483648"},
      {InstallerOutcome::failure("elevation_declined"), "elevation_declined"},
      {InstallerOutcome::failure("join_failed"), "join_failed"},
  };
  for (const auto& [outcome, text] : cases) EXPECT_EQ(pack_outcome_text(outcome), text);
  // Only 1 and 4, the script's own failure codes, have a reason of their own.
  const std::pair<int32_t, const char*> reasons[] = {
      {1, "not_installed_after_attempt"},
      {4, "staged_rollback"},
      {2, "unexpected_exit"},
      {3, "unexpected_exit"},
      {5, "unexpected_exit"},
      {-1, "unexpected_exit"},
  };
  for (const auto& [code, reason] : reasons) EXPECT_EQ(installer_exit_reason(code), reason) << code;
}

}  // namespace
}  // namespace orlu
