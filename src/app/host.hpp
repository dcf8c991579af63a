#pragma once
// What the host's commands and start-up reach: the shared services and each subsystem's own
// state. Only this layer sees all of it; each subsystem is handed the part it uses. It holds
// references only; the composition root owns the objects.
#include "core/app.hpp"

namespace orlu {

class Regions;
class RealtimeState;
class TargetState;
class TranslatorService;
struct UpdaterEnv;

struct Host {
  App& app;
  Regions& regions;
  RealtimeState& realtime;
  TargetState& target;
  TranslatorService& translator;
  // What the update flow uses from its surroundings; nothing means the real pieces.
  const UpdaterEnv* updater_env = nullptr;
};

}  // namespace orlu
