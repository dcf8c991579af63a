/*
 * Builds the command line that makes PowerShell install one Windows capability.
 * powershell_parameters chains the steps: the name is placed in a fixed script, the script is
 * turned into UTF-16LE bytes, and those are Base64 encoded. valid_capability_name stands apart and
 * must be called first, since the builders insert the name unchecked.
 */
#include "ocrpack/installer_script.hpp"

#include "util/base64.hpp"
#include "util/text.hpp"

namespace orlu::ocrpack {

bool valid_capability_name(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
              c == '_' || c == '~';
    if (!ok) return false;
  }
  return true;
}

std::string pack_installer_script(std::string_view capability) {
  static constexpr std::string_view kHead = "$ErrorActionPreference = 'Stop'\n$n = '";
  // Cmdlet errors are swallowed and the state is read again, so the exit code tells what is
  // installed, not which command failed. A staged leftover is removed before adding; one found
  // afterwards is removed too and gives exit 4.
  static constexpr std::string_view kTail =
      "'\n"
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
  std::string s;
  s.reserve(kHead.size() + capability.size() + kTail.size());
  s.append(kHead).append(capability).append(kTail);
  return s;
}

std::vector<uint8_t> utf16le_script_bytes(std::string_view text) {
  // The decoder below reads continuation bytes without bounds checks, which holds only because
  // this makes the text well-formed first.
  const std::string clean = text::utf8_lossy(text);
  std::vector<uint8_t> out;
  // Two bytes per input byte is the upper bound, reached by pure ASCII.
  out.reserve(clean.size() * 2);
  auto unit = [&out](uint16_t u) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  };
  const auto* p = reinterpret_cast<const unsigned char*>(clean.data());
  const auto* end = p + clean.size();
  while (p < end) {
    uint32_t cp;
    if (*p < 0x80) {
      cp = *p++;
    } else if ((*p >> 5) == 0x6) {
      cp = (uint32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
      p += 2;
    } else if ((*p >> 4) == 0xE) {
      cp = (uint32_t(p[0] & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
      p += 3;
    } else {
      cp = (uint32_t(p[0] & 0x07) << 18) | (uint32_t(p[1] & 0x3F) << 12) | (uint32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
      p += 4;
    }
    // Code points above U+FFFF need a surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D and
    // 0xDE00, stored as 3D D8 00 DE.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(static_cast<uint16_t>(0xD800 + (cp >> 10)));
      unit(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      unit(static_cast<uint16_t>(cp));
    }
  }
  return out;
}

std::string powershell_parameters(std::string_view capability) {
  return "-NoProfile -NonInteractive -ExecutionPolicy Bypass -EncodedCommand " +
         base64_encode(utf16le_script_bytes(pack_installer_script(capability)));
}

}  // namespace orlu::ocrpack
