#pragma once
#include <string_view>
#include <vector>

#include "shell/shell.hpp"

namespace orlu {

struct Host;

// Answers every recognised page call exactly once (now, or later from its task) and
// answers false for a name that is not one of the host's commands.
bool invoke_handler(Host& host, shell::PageCall call);

// How a command runs: on the toolkit's thread before the call returns, as a task one reading
// at a time in the order of the calls, answered from the blocking pool because its body waits
// on another program, or as a task of its own that reads its own arguments.
enum class Runs { Now, InOrder, Waiting, Task };

struct CommandRow {
  std::string_view name;
  Runs runs;
};

// The host's commands, in the table's order.
std::vector<CommandRow> command_table();

}  // namespace orlu
