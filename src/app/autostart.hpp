#pragma once
// Starting the program with the desktop session: an XDG autostart entry in the user's
// configuration folder, which every freedesktop session runs at log-in.
#include <filesystem>
#include <string>

#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu {

struct App;

// The Exec value of a desktop entry that runs `program` with no arguments, quoted and
// escaped so that any path survives both the entry's string rules and its argument rules.
std::string desktop_exec_value(const std::string& program);

// The autostart entry's text for the executable `program`.
std::string autostart_entry(const std::string& program);

// {supported, enabled}: whether the session's start-up folder can be found and whether the
// program's entry is in it.
Json autostart_status(const App& app);
// Writes or removes the entry; answers the new status, or the step that failed and why.
Result<Json> set_autostart(const App& app, bool enabled);

}  // namespace orlu
