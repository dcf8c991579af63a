#pragma once
// Argument readers of the dispatcher: each reads one key of the call's argument object and
// produces the shell's rejection text when the key is missing or has the wrong type.
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.hpp"
#include "util/geometry.hpp"
#include "util/result.hpp"

namespace orlu::args {

Result<double> f64(const shell::PageCall& call, const char* key);
Result<bool> boolean(const shell::PageCall& call, const char* key);
Result<std::string> string(const shell::PageCall& call, const char* key);
// A missing key and null both read as nothing.
Result<std::optional<std::string>> opt_string(const shell::PageCall& call, const char* key);
Result<std::vector<RegionInput>> regions(const shell::PageCall& call, const char* key);
// fx, fy, fw, fh in that order.
Result<RegionFrac> region_frac(const shell::PageCall& call);

// The description of a JSON value in a type-mismatch text.
std::string describe(const Json& value);
// The pieces of the rejection texts, for readers of arguments with shapes of their own.
Err invalid(const shell::PageCall& call, const char* key, const std::string& reason);
std::string mismatch(const Json& value, const std::string& expected);

}  // namespace orlu::args
