/*
 * Reads JSON under limits on nesting and on the number of values. parse walks the text twice:
 * Checker first counts through the SAX callbacks, and only a text that passes is built into a
 * tree. depth measures a tree that already exists, with its own stack instead of recursion.
 */
#include "util/json_limits.hpp"

#include <string>
#include <utility>
#include <vector>

namespace orlu::json_limits {

namespace {

// Counts while the reader walks the text; builds nothing.
class Checker : public nlohmann::json_sax<Json> {
 public:
  explicit Checker(const Limits& limits) : limits_(limits) {}

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(); }
  // A key is not counted itself; the value after it is.
  bool key(string_t&) override { return true; }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error_ = e.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool value() {
    // Containers count too: `[1,2]` makes three values, so a limit of 2 stops at the 2.
    if (++values_ <= limits_.max_values) return true;
    error_ = "JSON with more than " + std::to_string(limits_.max_values) + " values";
    return false;
  }
  bool open() {
    // The container is counted as a value first, so if it passes both limits the error names the
    // value limit.
    if (!value()) return false;
    if (++depth_ <= limits_.max_depth) return true;
    error_ = "JSON nested deeper than " + std::to_string(limits_.max_depth) + " levels";
    return false;
  }
  bool close() {
    --depth_;
    return true;
  }

  Limits limits_;
  std::size_t depth_ = 0;
  std::size_t values_ = 0;
  std::string error_;
};

}  // namespace

Result<Json> parse(std::string_view text, const Limits& limits) {
  Checker checker(limits);
  // A callback that returns false ends the walk here, with its reason left in the checker.
  if (!Json::sax_parse(text, &checker)) return err(checker.error().empty() ? "not JSON" : checker.error());
  // With exceptions off, a failed parse yields a discarded value instead of throwing.
  Json tree = Json::parse(text, nullptr, false);
  if (tree.is_discarded()) return err("not JSON");
  return tree;
}

std::size_t depth(const Json& value, std::size_t limit) {
  std::size_t deepest = 0;
  std::vector<std::pair<const Json*, std::size_t>> todo{{&value, 0}};
  while (!todo.empty()) {
    auto [v, level] = todo.back();
    todo.pop_back();
    if (!v->is_structured()) continue;
    // Scalars were skipped above, so only containers add a level: in `[[1],2]` the outer array is
    // 1, the inner one 2, and the answer is 2.
    ++level;
    if (level > deepest) deepest = level;
    // Children are queued only from levels within the limit, so this returns exactly `limit` + 1.
    if (deepest > limit) return deepest;
    for (const auto& child : *v) todo.emplace_back(&child, level);
  }
  return deepest;
}

}  // namespace orlu::json_limits
