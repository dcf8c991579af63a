#pragma once
#include "shell/shell.hpp"

namespace orlu {

struct App;

// Answers every recognised page call exactly once (now, or later from its task) and
// answers false for a name that is not one of the host's commands.
bool invoke_handler(App& app, shell::PageCall call);

}  // namespace orlu
