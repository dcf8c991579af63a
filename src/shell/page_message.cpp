#include "shell/page_message.hpp"

#include "shell/args.hpp"
#include "util/json_limits.hpp"

namespace orlu::shell {

namespace {

const std::string kMalformed = "malformed page message: expected {kind, cmd, args}";

std::string too_deep(const std::string& command, const std::optional<std::string>& key) {
  std::string reason = "nested deeper than " + std::to_string(kMaxArgumentDepth) + " levels";
  return key ? args::invalid(command, key->c_str(), reason).text
             : "invalid args for command `" + command + "`: " + reason;
}

}  // namespace

Result<PageMessage> read_page_message(std::string_view text) {
  using Event = nlohmann::detail::parse_event_t;
  // The reader calls back with the depth of the container an event belongs to: 1 for the
  // message's own members, 2 for the members of `args`, whose values start at depth 2.
  // Containers past the bound are dropped as they start, so no deep tree is ever built.
  std::string member, arg;
  bool in_args_object = false;
  std::optional<std::optional<std::string>> deep;  // set once: the argument's key, if it has one
  bool deep_outside_args = false;
  auto callback = [&](int depth, Event event, Json& parsed) {
    if (event == Event::key) {
      if (depth == 1)
        member = parsed.get<std::string>();
      else if (depth == 2 && in_args_object)
        arg = parsed.get<std::string>();
      return true;
    }
    if (event != Event::object_start && event != Event::array_start) return true;
    if (depth == 1) {
      in_args_object = member == "args" && event == Event::object_start;
      arg.clear();
    }
    if (static_cast<std::size_t>(depth) <= kMaxArgumentDepth + 1) return true;
    if (!deep && !deep_outside_args) {
      if (member == "args")
        deep = in_args_object ? std::optional<std::string>(arg) : std::nullopt;
      else
        deep_outside_args = true;
    }
    return false;
  };
  Json message = Json::parse(text, callback, false);
  if (deep_outside_args)
    return err("malformed page message: nested deeper than " + std::to_string(kMaxArgumentDepth) + " levels");
  if (message.is_discarded() || !message.is_object()) return err(kMalformed);
  auto kind = message.find("kind");
  auto cmd = message.find("cmd");
  if (kind == message.end() || !kind->is_string() || cmd == message.end() || !cmd->is_string()) return err(kMalformed);
  PageMessage out{kind->get<std::string>(), cmd->get<std::string>(), Json::object()};
  if (deep) return err(too_deep(out.cmd, *deep));
  if (auto args = message.find("args"); args != message.end()) out.args = std::move(*args);
  return out;
}

std::optional<std::string> too_deep_arguments(const std::string& command, const Json& args) {
  if (args.is_object()) {
    for (auto it = args.begin(); it != args.end(); ++it)
      if (json_limits::depth(*it, kMaxArgumentDepth) > kMaxArgumentDepth) return too_deep(command, it.key());
    return std::nullopt;
  }
  if (json_limits::depth(args, kMaxArgumentDepth + 1) > kMaxArgumentDepth + 1) return too_deep(command, std::nullopt);
  return std::nullopt;
}

}  // namespace orlu::shell
