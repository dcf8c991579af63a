#pragma once
// Member order matters for several answers (records are serialised in declaration order),
// so the host uses the insertion-ordered variant throughout.
#include <nlohmann/json.hpp>

#include <string>

namespace orlu {
using Json = nlohmann::ordered_json;

// JSON text of a value that may hold bytes that are not UTF-8 (a page's argument, a page's
// text sent on): a strict writer would throw on them, here they become U+FFFD.
inline std::string dump_lossy(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }
}  // namespace orlu
