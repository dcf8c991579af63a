#pragma once
// The application handle: what every command, task and thread of the host reaches the
// rest of the program through. It holds references only; `run` owns the objects.
namespace orlu {
class TaskRuntime;
class Log;
class Regions;
class RealtimeState;
class TargetState;
class TranslatorService;
namespace shell { class Shell; }
namespace config { struct BuiltinConfig; }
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
};

}  // namespace orlu
