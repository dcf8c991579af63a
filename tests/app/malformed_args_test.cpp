#include <gtest/gtest.h>

#include "support/test_app.hpp"

namespace orlu {
namespace {

Json deep_nesting(int depth) {
  Json v = Json::array();
  for (int i = 0; i < depth; ++i) v = Json::array({std::move(v)});
  return v;
}

// Every command with page arguments, given values of every wrong kind: each call is
// rejected with the reader's text for the first key it reads, and the host stays up.
TEST(MalformedArguments, EveryCommandRejectsWrongValuesWithTheReaderText) {
  struct Command {
    const char* name;
    const char* first_key;
    const char* expected;  // the reader's expectation for that key
  };
  const Command commands[] = {
      {"set_overlay_visible", "visible", "a boolean"},
      {"set_interactive_regions", "regions", "a sequence"},
      {"remember_target", "fx", "f64"},
      {"ocr_screen_region_frac", "fx", "f64"},
      {"ocr_image_file", "path", "a string"},
      {"start_realtime", "fx", "f64"},
  };
  const std::string huge(1 << 20, 'x');
  struct Bad {
    Json value;
    std::string described;
  };
  const Bad values[] = {
      {Json(nullptr), "null"},
      {Json(true), "boolean `true`"},
      {Json(-3), "integer `-3`"},
      {Json(2.5), "floating point `2.5`"},
      {Json("s"), "string \"s\""},
      {deep_nesting(5000), "sequence"},
      {Json{{"k", deep_nesting(100)}}, "map"},
  };
  test::TestApp t;
  ASSERT_TRUE(t.start());
  for (const auto& c : commands) {
    for (const auto& b : values) {
      // A value of the expected kind is not malformed.
      if ((std::string(c.expected) == "f64" && b.value.is_number()) ||
          (std::string(c.expected) == "a boolean" && b.value.is_boolean()) ||
          (std::string(c.expected) == "a string" && b.value.is_string()) ||
          (std::string(c.expected) == "a sequence" && b.value.is_array()))
        continue;
      auto r = t.call(c.name, Json{{c.first_key, b.value}});
      std::string prefix = std::string("invalid args `") + c.first_key + "` for command `" + c.name + "`: ";
      EXPECT_EQ(r->answers(), 1);
      EXPECT_EQ(r->error(), prefix + "invalid type: " + b.described + ", expected " + c.expected)
          << c.name << " " << b.described;
    }
    // A huge string where a number or flag is expected is named, not echoed into oblivion.
    auto r = t.call(c.name, Json{{c.first_key, huge}});
    if (std::string(c.expected) != "a string") {
      EXPECT_FALSE(r->resolved()) << c.name;
    }
    // An argument "object" that is no object at all reads as missing keys.
    for (const Json& not_object : {Json(nullptr), Json::array({1, 2}), Json("args"), deep_nesting(1000)}) {
      auto m = t.call(c.name, not_object);
      EXPECT_EQ(m->error(), std::string("invalid args `") + c.first_key + "` for command `" + c.name +
                                "`: command " + c.name + " missing required key " + c.first_key);
    }
  }
  EXPECT_EQ(t.call("ping")->value(), "pong");
}

TEST(MalformedArguments, AsynchronousCommandsAnswerOnceWhateverTheyGet) {
  test::TestApp t;
  ASSERT_TRUE(t.start());
  std::vector<std::shared_ptr<shell::RecordingResponder>> calls;
  for (const char* name : {"translate_text", "ocr_vision_region", "install_ocr_pack", "check_for_update"}) {
    for (const Json& args : {Json(nullptr), Json::array(), Json{{"text", deep_nesting(2000)}},
                             Json{{"text", std::string(1 << 20, 'y')}, {"lang", 1}, {"jwt", Json::object()}}}) {
      auto r = std::make_shared<shell::RecordingResponder>();
      t.shell.call("overlay", name, args, r);
      calls.push_back(r);
    }
  }
  t.tasks.wait_idle();
  for (auto& r : calls) EXPECT_EQ(r->answers(), 1);
}

}  // namespace
}  // namespace orlu
