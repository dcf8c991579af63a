// The dispatcher against the wire's description (web/shared/wire.json), from which the pages'
// command map is generated: the same commands, each run the described way, reading the
// described keys in the described order with the described types, and answering records
// with the described fields. A command, key or field added or moved on one side only fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "app/dispatcher.hpp"
#include "support/test_app.hpp"

namespace orlu {
namespace {

// Read in its own order: the order of a command's keys is the order they are read in.
using Description = nlohmann::ordered_json;

Description wire() {
  std::ifstream in(ORLU_WIRE_JSON);
  return Description::parse(in);
}

bool optional_key(const std::string& key) { return !key.empty() && key.back() == '?'; }
std::string bare(const std::string& key) { return optional_key(key) ? key.substr(0, key.size() - 1) : key; }
bool is_list(const std::string& type) { return type.size() > 2 && type.ends_with("[]"); }

// A value the reader of `type` takes, and one it refuses.
Json valid_value(const std::string& type) {
  if (type == "number") return 0.25;
  if (type == "boolean") return true;
  if (type == "string" || type == "string | null") return "x";
  if (is_list(type)) return Json::array();
  ADD_FAILURE() << "no sample of " << type;
  return nullptr;
}
Json wrong_value(const std::string& type) { return type == "number" || is_list(type) ? Json("x") : Json(7); }

const char* runs_text(Runs runs) {
  switch (runs) {
    case Runs::Now: return "now";
    case Runs::InOrder: return "in_order";
    case Runs::Waiting: return "waiting";
    case Runs::Task: return "task";
  }
  return "?";
}

TEST(WireContract, TheDispatcherRunsExactlyTheDescribedCommandsTheDescribedWay) {
  const Description commands = wire().at("commands");
  std::map<std::string, std::string> described, dispatched;
  for (const auto& [name, c] : commands.items()) described[name] = c.at("runs").get<std::string>();
  for (const auto& row : command_table()) dispatched[std::string(row.name)] = runs_text(row.runs);
  EXPECT_EQ(dispatched, described);

  test::TestApp t;
  ASSERT_TRUE(t.start());
  auto r = t.call("described_nowhere");
  EXPECT_EQ(r->error(), "Command described_nowhere not found");
}

// Every key is probed with all keys before it readable and it and every key after it wrong: the
// first refused is that key, by name; and a required one that is left out is missing.
TEST(WireContract, EveryCommandReadsTheDescribedKeysInOrderWithTheirTypes) {
  test::TestApp t;
  ASSERT_TRUE(t.start());
  const Description description = wire();
  int probes = 0;
  for (const auto& [name, c] : description.at("commands").items()) {
    const Description& args = c.at("args");
    Json before = Json::object();
    for (auto at = args.begin(); at != args.end(); ++at) {
      const std::string type = at.value().get<std::string>();
      const std::string key = at.key();
      const std::string k = bare(key);
      const std::string prefix = "invalid args `" + k + "` for command `" + name + "`: ";
      Json probe = before;
      for (auto later = at; later != args.end(); ++later) probe[bare(later.key())] = wrong_value(later.value());
      auto wrong = t.call(name, probe);
      EXPECT_EQ(wrong->error().substr(0, prefix.size()), prefix) << name << " " << k << " given " << probe.dump();
      if (!optional_key(key)) {
        auto missing = t.call(name, before);
        EXPECT_EQ(missing->error(), prefix + "command " + name + " missing required key " + k) << name;
      }
      before[k] = valid_value(type);
      ++probes;
    }
  }
  EXPECT_GT(probes, 0) << "the description lists no argument";
}

// The JSON type of one answer field against its described type.
bool fits(const Json& value, const std::string& type, const Description& records) {
  if (type.ends_with(" | null") && value.is_null()) return true;
  std::string base = type.ends_with(" | null") ? type.substr(0, type.size() - 7) : type;
  if (base == "number") return value.is_number();
  if (base == "boolean") return value.is_boolean();
  if (base == "string") return value.is_string();
  if (base == "null") return value.is_null();
  if (is_list(base)) {
    if (!value.is_array()) return false;
    for (const auto& item : value)
      if (!fits(item, base.substr(0, base.size() - 2), records)) return false;
    return true;
  }
  if (records.contains(base)) {
    if (!value.is_object()) return false;
    std::set<std::string> described, answered;
    for (const auto& [key, field_type] : records.at(base).at("fields").items()) {
      described.insert(bare(key));
      auto it = value.find(bare(key));
      if (it == value.end()) {
        if (!optional_key(key)) return false;
      } else if (!fits(*it, field_type.get<std::string>(), records)) {
        return false;
      }
    }
    for (const auto& [key, _] : value.items()) answered.insert(key);
    for (const auto& key : answered)
      if (!described.count(key)) return false;
    return true;
  }
  return true;  // a union of words, such as PackInstallStatus: its words are the body's own tests
}

// The commands that answer without arguments and touch nothing outside the test's app.
TEST(WireContract, AnswersHaveTheDescribedShape) {
  const Description description = wire();
  const Description& records = description.at("records");
  test::TestApp t;
  ASSERT_TRUE(t.start());
  for (const char* name : {"ping", "os_info", "log_info", "update_support", "overlay_visible",
                           "ocr_available_languages", "ocr_packs_status", "translator_stats", "stop_realtime"}) {
    const std::string type = description.at("commands").at(name).at("answer").get<std::string>();
    auto r = t.call(name);
    ASSERT_TRUE(r->resolved()) << name << ": " << r->error();
    EXPECT_TRUE(fits(r->value(), type, records))
        << name << " answered " << r->value().dump() << ", described as " << type;
  }
}

}  // namespace
}  // namespace orlu
