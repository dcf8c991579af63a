#pragma once
#include <string_view>
#include <vector>

#include "shell/shell.hpp"

namespace orlu {

struct App;

// Answers every recognised page call exactly once (now, or later from its task) and
// answers false for a name that is not one of the host's commands.
bool invoke_handler(App& app, shell::PageCall call);

// The names of the host's commands, in the table's order.
std::vector<std::string_view> command_names();

}  // namespace orlu
