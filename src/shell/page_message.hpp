#pragma once
// Page messages as the bridge receives them: the text of {kind, cmd, args}. Arguments from a
// page are bounded in depth before they become a call: a tree nested thousands deep would
// overflow the stack wherever it is later copied or written out.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.hpp"
#include "util/result.hpp"

namespace orlu::shell {

// Real arguments nest two or three levels (a list of rectangles, of context lines).
inline constexpr std::size_t kMaxArgumentDepth = 64;

struct PageMessage {
  std::string kind;  // "invoke" for a host command, "shell" for a command of the shell itself
  std::string cmd;
  Json args;  // an empty object when the message has none
};

// Reads one message; the error is what the page is answered with: the argument readers'
// "invalid args" text for arguments nested too deep, else a "malformed page message" text.
Result<PageMessage> read_page_message(std::string_view text);

// The "invalid args" rejection of `command` when `args` nests deeper than kMaxArgumentDepth,
// naming the first key that does; nothing when the arguments are within the bound.
std::optional<std::string> too_deep_arguments(const std::string& command, const Json& args);

}  // namespace orlu::shell
