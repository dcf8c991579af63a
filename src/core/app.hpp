#pragma once
// The application handle: the services every command, task and thread of the host shares
// (the shell, the configuration, the platform, the task runtime, the log). It holds
// references only; the composition root owns the objects. The subsystems' own states are
// not here: each is handed to the subsystem that uses it.
#include <string_view>

#include "core/log.hpp"

namespace orlu {
class TaskRuntime;
namespace shell {
class Shell;
}
namespace config {
struct BuiltinConfig;
}
namespace platform {
class System;
class Desktop;
class OcrEngine;
class Elevation;
}  // namespace platform

struct Platform {
  platform::System* system = nullptr;
  platform::Desktop* desktop = nullptr;
  platform::OcrEngine* ocr = nullptr;
  platform::Elevation* elevation = nullptr;
};

struct App {
  shell::Shell& shell;
  const config::BuiltinConfig& config;
  Platform platform;
  TaskRuntime& tasks;
  Log& log;
};

inline void append_log_line(const App& app, std::string_view message) { app.log.append(message); }

// true when the process has no package identity (it may update itself and install packs).
bool is_unpackaged_build(const App& app);

}  // namespace orlu
