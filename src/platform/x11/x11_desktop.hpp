#pragma once
#include <memory>

#include "platform/desktop.hpp"

namespace orlu::platform {

// The desktop of the X server named by `display` (DISPLAY when null), through a connection
// of its own. Safe to use from any thread. Create it before the window toolkit starts: it
// installs the X error handler that keeps a vanished window from ending the process.
std::unique_ptr<Desktop> make_x11_desktop(const char* display = nullptr);

}  // namespace orlu::platform
