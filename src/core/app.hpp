#pragma once
// The application handle: what every command, task and thread of the host reaches the
// rest of the program through. It holds references only; the composition root owns the
// objects. The managed states are only named here: each belongs to the subsystem that
// uses it.
#include <string_view>

#include "core/log.hpp"

namespace orlu {
class TaskRuntime;
class Regions;
class RealtimeState;
class TargetState;
class TranslatorService;
struct UpdaterEnv;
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
  Regions& regions;
  RealtimeState& realtime;
  TargetState& target;
  TranslatorService& translator;
  // What the update flow uses from its surroundings; nothing means the real pieces.
  const UpdaterEnv* updater_env = nullptr;
};

inline void append_log_line(const App& app, std::string_view message) { app.log.append(message); }

// true when the process has no package identity (it may update itself and install packs).
bool is_unpackaged_build(const App& app);

}  // namespace orlu
