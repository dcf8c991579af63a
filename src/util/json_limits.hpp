#pragma once
// JSON from outside the host is read within limits. nlohmann's reader builds a tree of any
// depth and size it is given, and copying or writing such a tree recurses once per level: a
// few megabytes of "[[[[" from a server cost gigabytes, a page argument nested ten thousand
// deep overflows the stack. The checks here run before a tree exists, or without recursion.
#include <cstddef>
#include <string_view>

#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu::json_limits {

struct Limits {
  std::size_t max_depth;   // arrays and objects inside each other; the outermost counts 1
  std::size_t max_values;  // every value, containers and keys' values alike
};

// Answers of the backend, the model API and the update server are a few members deep; these
// bounds leave ample room and keep a hostile answer's tree to a few megabytes.
inline constexpr Limits kPeerAnswer{64, 100'000};

// Reads `text` into a tree only when it is JSON within `limits`. A first pass of the SAX
// reader checks that and stops at the first value past a limit, so a hostile text builds
// nothing. The error is the reader's own or names the limit.
Result<Json> parse(std::string_view text, const Limits& limits);

// How deep `value` nests (a scalar 0, `[]` 1), counted without recursion; counting stops at
// `limit` + 1, so the answer is exact up to `limit` and only says "deeper" beyond it.
std::size_t depth(const Json& value, std::size_t limit);

}  // namespace orlu::json_limits
