#pragma once
#include <memory>

#include "platform/system.hpp"

namespace orlu::platform {

// The Linux form of the OS services: build 0 (not Windows), sandboxed-package detection,
// XDG data folder, the X pointer and xdg-open.
std::unique_ptr<System> make_linux_system();

}  // namespace orlu::platform
