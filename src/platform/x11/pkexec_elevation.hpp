#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/elevation.hpp"

namespace orlu::platform {

struct PkexecOptions {
  // polkit's runner; it shows the desktop's authentication prompt and answers 126 when the
  // user dismisses it, 127 when authorisation fails otherwise.
  std::string pkexec = "/usr/bin/pkexec";
  std::string shell = "/bin/sh";
  std::chrono::milliseconds poll{100};
};

// Installs the pack's Debian package through pkexec with a small script that keeps the
// installer's exit-code contract: 0 installed, 1 not installed after the attempt, 4 left
// half-installed and rolled back.
std::unique_ptr<Elevation> make_pkexec_elevation(PkexecOptions options = {});
// The program's one runner with the default options.
Elevation& pkexec_elevation();

// The script; the package name arrives as its first argument, never inside its text.
std::string debian_pack_installer_script();

// Debian package names: lower-case letters, digits, '+', '-', '.', at least two characters,
// starting with a letter or digit.
bool valid_debian_package_name(std::string_view name);

}  // namespace orlu::platform
