#pragma once
#include <memory>

#include "shell/shell.hpp"

namespace orlu::shell {

// The GTK3 + WebKitGTK shell on X11.
std::unique_ptr<Shell> make_gtk_shell(const config::BuiltinConfig& config);

}  // namespace orlu::shell
