#pragma once
// A failure of one of the kinds the pages know, as the host's error text.
#include <string>

#include "config/wire.hpp"
#include "util/result.hpp"

namespace orlu {

inline Err err(ErrorKind kind) { return err(std::string(error_text(kind))); }

}  // namespace orlu
