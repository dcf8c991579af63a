#pragma once
// The answers of the log and OS commands.
#include <string>

#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu {

struct App;

Json log_info(const App& app);
Result<std::string> open_log_dir(const App& app);
Json os_info(const App& app);

}  // namespace orlu
