#include <gtest/gtest.h>

#include <stdexcept>

#include "shell/page_message.hpp"
#include "support/test_app.hpp"

namespace orlu {
namespace {

Json deep_nesting(int depth) {
  Json v = Json::array();
  for (int i = 0; i < depth; ++i) v = Json::array({std::move(v)});
  return v;
}

// `levels` arrays inside each other, as JSON text.
std::string nested_text(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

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
    std::string described;  // empty: refused for its depth before any reader sees it
  };
  const Bad values[] = {
      {Json(nullptr), "null"},
      {Json(true), "boolean `true`"},
      {Json(-3), "integer `-3`"},
      {Json(2.5), "floating point `2.5`"},
      {Json("s"), "string \"s\""},
      {Json("\xff\xc3("), "string \"\xEF\xBF\xBD\xEF\xBF\xBD(\""},  // invalid UTF-8 is named, replaced
      {deep_nesting(63), "sequence"},
      {Json{{"k", deep_nesting(62)}}, "map"},
      {deep_nesting(5000), ""},
      {Json{{"k", deep_nesting(100)}}, ""},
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
      std::string reason = b.described.empty() ? "nested deeper than 64 levels"
                                               : "invalid type: " + b.described + ", expected " + c.expected;
      EXPECT_EQ(r->answers(), 1);
      EXPECT_EQ(r->error(), prefix + reason) << c.name << " " << b.described;
    }
    // A huge string where a number or flag is expected is named, not echoed into oblivion.
    auto r = t.call(c.name, Json{{c.first_key, huge}});
    if (std::string(c.expected) != "a string") {
      EXPECT_FALSE(r->resolved()) << c.name;
    }
    // An argument "object" that is no object at all reads as missing keys.
    for (const Json& not_object : {Json(nullptr), Json::array({1, 2}), Json("args"), deep_nesting(64)}) {
      auto m = t.call(c.name, not_object);
      EXPECT_EQ(m->error(), std::string("invalid args `") + c.first_key + "` for command `" + c.name + "`: command " +
                                c.name + " missing required key " + c.first_key);
    }
    EXPECT_EQ(t.call(c.name, deep_nesting(1000))->error(),
              std::string("invalid args for command `") + c.name + "`: nested deeper than 64 levels");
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

// Arguments nested far past any real one overflowed the stack where the tree was copied into
// the call; they are refused where a page message becomes a call, through either entry.
TEST(MalformedArguments, ArgumentsNestedTooDeepAreRefusedBeforeTheyBecomeACall) {
  test::TestApp t;
  ASSERT_TRUE(t.start());
  t.shell.headless_window("overlay")->clear_ops();
  const std::string refused = "invalid args `visible` for command `set_overlay_visible`: nested deeper than 64 levels";
  EXPECT_EQ(t.call("set_overlay_visible", Json{{"visible", deep_nesting(100'000)}})->error(), refused);

  auto r = std::make_shared<shell::RecordingResponder>();
  // The command is named although it comes after the arguments.
  t.shell.post("overlay",
               R"({"kind":"invoke","args":{"visible":)" + nested_text(100'000) + R"(},"cmd":"set_overlay_visible"})",
               r);
  EXPECT_EQ(r->answers(), 1);
  EXPECT_EQ(r->error(), refused);
  EXPECT_TRUE(t.shell.headless_window("overlay")->ops().empty());
  EXPECT_EQ(t.call("ping")->value(), "pong");
}

TEST(PageMessages, AreReadWithinTheDepthBound) {
  const std::string malformed = "malformed page message: expected {kind, cmd, args}";
  auto message = [](const std::string& args) { return R"({"kind":"invoke","cmd":"c","args":)" + args + "}"; };
  struct Case {
    std::string text;
    std::string expected;  // "kind cmd args" as read, or the error
  };
  const Case cases[] = {
      {R"({"kind":"invoke","cmd":"ping"})", "invoke ping {}"},
      {R"({"cmd":"x","kind":"shell","args":{"a":[1,{"b":null}]}})", R"(shell x {"a":[1,{"b":null}]})"},
      {message(R"({"k":)" + nested_text(64) + "}"), R"(invoke c {"k":)" + nested_text(64) + "}"},
      {message("[" + nested_text(64) + "]"), "invoke c [" + nested_text(64) + "]"},
      {message(R"({"k":)" + nested_text(65) + "}"), "invalid args `k` for command `c`: nested deeper than 64 levels"},
      {message(R"({"a":1,"b":)" + nested_text(65) + R"(,"c":)" + nested_text(99) + "}"),
       "invalid args `b` for command `c`: nested deeper than 64 levels"},
      {message("[" + nested_text(65) + "]"), "invalid args for command `c`: nested deeper than 64 levels"},
      {R"({"kind":"invoke","cmd":"c","extra":)" + nested_text(70) + "}",
       "malformed page message: nested deeper than 64 levels"},
      {message(R"({"k":)" + std::string(3'000'000, '[')), malformed},  // never closed
      {"not JSON", malformed},
      {"[]", malformed},
      {R"({"kind":"invoke"})", malformed},
      {R"({"kind":1,"cmd":"ping"})", malformed},
      {"{\"kind\":\"invoke\",\"cmd\":\"\xff\"}", malformed},  // the reader takes UTF-8 only
  };
  for (const auto& c : cases) {
    auto m = shell::read_page_message(c.text);
    std::string got = m ? m->kind + " " + m->cmd + " " + m->args.dump() : m.error();
    EXPECT_EQ(got, c.expected) << c.text.substr(0, 80);
  }
}

// An HTTPS client that fails by throwing, as no real one should.
class ThrowingClient : public http::Client {
 public:
  void start(http::Request, http::Completion) override { throw std::runtime_error("transport exploded"); }
};

// A body that throws is a fault of the host, but the page still gets its answer, whether the
// body runs at once or as a task, and the process stays up.
TEST(MalformedArguments, ABodyThatThrowsIsAnsweredWithTheCommandAndTheReason) {
  test::TestApp t;
  ThrowingClient client;
  t.updates.client = &client;
  ASSERT_TRUE(t.start());
  platform::FakeWindow game;
  game.id = 0x500;
  game.rect = {0, 0, 1920, 1080};
  game.pid = 77;
  t.desktop.add_window(game);
  t.desktop.on_render([](platform::WindowId) { throw std::runtime_error("render exploded"); });
  EXPECT_EQ(t.call("remember_target", Json{{"fx", 0.1}, {"fy", 0.1}, {"fw", 0.5}, {"fh", 0.5}})->error(),
            "remember_target: render exploded");

  auto r = t.call("check_for_update");
  ASSERT_TRUE(r->wait());
  EXPECT_EQ(r->answers(), 1);
  EXPECT_EQ(r->error(), "check_for_update: transport exploded");
  EXPECT_FALSE(update_busy().load());
  EXPECT_EQ(t.call("ping")->value(), "pong");
}

}  // namespace
}  // namespace orlu
