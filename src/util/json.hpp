#pragma once
// Member order matters for several answers (records are serialised in declaration order),
// so the host uses the insertion-ordered variant throughout.
#include <nlohmann/json.hpp>

namespace orlu {
using Json = nlohmann::ordered_json;
}
