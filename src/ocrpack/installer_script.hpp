#pragma once
// The installer the elevated process runs: on Windows a PowerShell script handed over as
// "-EncodedCommand" (Base64 of its UTF-16LE bytes); the capability name is its only variable.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orlu::ocrpack {

// Non-empty and only ASCII letters, digits, '-', '.', '_' and '~': the name goes between
// single quotes in the script, so nothing that could end the quote may pass.
bool valid_capability_name(std::string_view name);

// The 22-line script for one capability, lines joined by "\n", no final line feed.
std::string pack_installer_script(std::string_view capability);

// UTF-16 code units of UTF-8 `text`, low byte first; no byte-order mark, no terminator.
// Ill-formed UTF-8 becomes U+FFFD.
std::vector<uint8_t> utf16le_script_bytes(std::string_view text);

// "-NoProfile -NonInteractive -ExecutionPolicy Bypass -EncodedCommand " + the encoded script.
std::string powershell_parameters(std::string_view capability);

}  // namespace orlu::ocrpack
