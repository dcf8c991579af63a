/*
 * Calls host commands by name, as a page would, and checks what comes back: a value, or the exact
 * error text. Each test starts a fresh test app whose windows, system and tasks can be set and
 * inspected, so side effects are checked along with the answers. Covered are name matching,
 * argument reading, some plain commands on regions, updates and the overlay, and commands that
 * answer from a task.
 */
#include <gtest/gtest.h>

#include "support/test_app.hpp"

namespace orlu {
namespace {

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(t.start()); }
  test::TestApp t;
};

TEST_F(DispatcherTest, PingAnswersPongWhateverTheArguments) {
  // Null stands in for a call that passes no argument object at all.
  for (const Json& args : {Json::object(), Json{{"anything", 1}}, Json(nullptr)}) {
    auto r = t.call("ping", args);
    EXPECT_TRUE(r->resolved());
    EXPECT_EQ(r->value(), "pong");
  }
}

// Names are neither trimmed nor case-folded, and the error repeats the name as it came, so the
// empty name leaves two blanks in a row.
TEST_F(DispatcherTest, NamesMatchExactlyAndCaseSensitively) {
  for (const char* name : {"Ping", "ping ", " ping", "pin", "pingg", "PING", "os_Info", "translate_texts", ""}) {
    auto r = t.call(name);
    EXPECT_FALSE(r->resolved()) << name;
    EXPECT_EQ(r->error(), std::string("Command ") + name + " not found");
  }
}

// One call that must be rejected, with the complete error text expected; the comparison is for
// equality, so a change of wording fails the test.
struct ArgCase {
  const char* command;
  Json args;
  const char* error;
};

TEST_F(DispatcherTest, UnreadableArgumentsRejectBeforeTheBodyRuns) {
  const ArgCase cases[] = {
      {"set_overlay_visible", Json::object(),
       "invalid args `visible` for command `set_overlay_visible`: command set_overlay_visible missing required key "
       "visible"},
      {"set_overlay_visible", Json{{"visible", "yes"}},
       "invalid args `visible` for command `set_overlay_visible`: invalid type: string \"yes\", expected a boolean"},
      {"ocr_screen_region_frac", Json{{"fx", "0.1"}, {"fy", 0}, {"fw", 1}, {"fh", 1}},
       "invalid args `fx` for command `ocr_screen_region_frac`: invalid type: string \"0.1\", expected f64"},
      {"remember_target", Json{{"fx", 0}, {"fy", 0}, {"fw", 1}},
       "invalid args `fh` for command `remember_target`: command remember_target missing required key fh"},
      // The first failing key in reading order is the one reported.
      {"start_realtime", Json{{"fy", true}},
       "invalid args `fx` for command `start_realtime`: command start_realtime missing required key fx"},
      {"ocr_image_file", Json{{"path", 5}},
       "invalid args `path` for command `ocr_image_file`: invalid type: integer `5`, expected a string"},
      {"ocr_image_file", Json{{"path", "a.png"}, {"lang", 3}},
       "invalid args `lang` for command `ocr_image_file`: invalid type: integer `3`, expected a string"},
      {"set_interactive_regions", Json{{"regions", {{1, 2, 3}}}},
       "invalid args `regions` for command `set_interactive_regions`: invalid length 3, expected struct RegionInput "
       "with 4 elements"},
      {"set_interactive_regions", Json{{"regions", {{1, 2, 3, 4, 5}}}},
       "invalid args `regions` for command `set_interactive_regions`: invalid length 5, expected struct RegionInput "
       "with 4 elements"},
      {"set_interactive_regions", Json{{"regions", {Json{{"x", 1}, {"y", 2}, {"w", 3}}}}},
       "invalid args `regions` for command `set_interactive_regions`: missing field `h`"},
      {"set_interactive_regions", Json{{"regions", {Json{{"x", "1"}, {"y", 2}, {"w", 3}, {"h", 4}}}}},
       "invalid args `regions` for command `set_interactive_regions`: invalid type: string \"1\", expected f64"},
      {"set_interactive_regions", Json{{"regions", {7}}},
       "invalid args `regions` for command `set_interactive_regions`: invalid type: integer `7`, expected struct "
       "RegionInput"},
  };
  auto* overlay = t.shell.headless_window("overlay");
  overlay->clear_ops();
  // Gives the state a known content first: one region, no recorded window calls. A command body
  // that ran in spite of its bad arguments would alter one of the things checked after the loop.
  t.regions.replace({{1, 1, 1, 1}});
  for (const auto& c : cases) {
    auto r = t.call(c.command, c.args);
    EXPECT_FALSE(r->resolved()) << c.command << " " << c.args.dump();
    EXPECT_EQ(r->error(), c.error);
  }
  // No show or hide reached the overlay, the one region is still there, and no target was
  // remembered.
  EXPECT_TRUE(overlay->ops().empty());
  ASSERT_EQ(t.regions.snapshot().size(), 1u);
  EXPECT_FALSE(t.target.get().has_value());
}

// An array is read in the order x, y, w, h. Whole numbers are accepted where a float is expected,
// negative positions are kept, and an unknown key such as "extra" is ignored.
TEST_F(DispatcherTest, RegionsAreReadFromObjectsAndArraysAlike) {
  auto r = t.call(
      "set_interactive_regions",
      Json{{"regions", {Json{{"x", 1}, {"y", -2}, {"w", 3.5}, {"h", 4}, {"extra", "ignored"}}, {10, 20, 30.25, 40}}}});
  ASSERT_TRUE(r->resolved()) << r->error();
  EXPECT_TRUE(r->value().is_null());
  auto list = t.regions.snapshot();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].y, -2);
  EXPECT_EQ(list[0].w, 3.5);
  EXPECT_EQ(list[1].x, 10);
  EXPECT_EQ(list[1].w, 30.25);

  // The new list replaces the old one rather than adding to it, so an empty list clears the
  // regions.
  ASSERT_TRUE(t.call("set_interactive_regions", Json{{"regions", Json::array()}})->resolved());
  EXPECT_TRUE(t.regions.snapshot().empty());
}

TEST_F(DispatcherTest, UpdateSupportFollowsThePackageIdentity) {
  auto r = t.call("update_support");
  EXPECT_EQ(r->value(), (Json{{"supported", true}, {"version", "1.0.11"}}));
  // Pins the serialised text as well, with its key order and spacing.
  EXPECT_EQ(r->value().dump(), R"({"supported":true,"version":"1.0.11"})");
  // Changed after the first answer, so the second call shows that support is worked out at each
  // call and not kept from the start.
  t.system.set_packaged(true);
  EXPECT_EQ(t.call("update_support")->value(), (Json{{"supported", false}, {"version", "1.0.11"}}));
}

TEST_F(DispatcherTest, OverlayCommandsWorkOnTheOverlayWindow) {
  auto* overlay = t.shell.headless_window("overlay");
  EXPECT_EQ(t.call("overlay_visible")->value(), false);
  // Drops whatever was recorded before, so that the lists below hold just the calls made by
  // set_overlay_visible. They add up from here on: the second list still begins with the first
  // show and focus.
  overlay->clear_ops();
  EXPECT_TRUE(t.call("set_overlay_visible", Json{{"visible", true}})->value().is_null());
  EXPECT_EQ(overlay->ops(), (std::vector<std::string>{"show", "focus"}));
  EXPECT_EQ(t.call("overlay_visible")->value(), true);
  // Shown again while visible: shown and focused again, no error.
  EXPECT_TRUE(t.call("set_overlay_visible", Json{{"visible", true}})->resolved());
  EXPECT_TRUE(t.call("set_overlay_visible", Json{{"visible", false}})->resolved());
  EXPECT_EQ(overlay->ops(), (std::vector<std::string>{"show", "focus", "show", "focus", "hide"}));

  // When the window cannot tell whether it is visible, the answer is false; the same holds once
  // the window is gone.
  overlay->fail("is_visible");
  EXPECT_EQ(t.call("overlay_visible")->value(), false);
  t.shell.remove_window("overlay");
  EXPECT_EQ(t.call("overlay_visible")->value(), false);
  // Without an overlay the command has nothing to show and answers null.
  EXPECT_TRUE(t.call("set_overlay_visible", Json{{"visible", true}})->value().is_null());
}

// Asynchronous commands run as tasks, each answering its own call.

TEST_F(DispatcherTest, AsynchronousCommandsAnswerEachCallOnce) {
  std::vector<std::shared_ptr<shell::RecordingResponder>> calls;
  // The same name twice gives two separate calls, each with its own responder. All get the same
  // arguments, which need not suit the command: a rejection counts as an answer too.
  for (const char* name :
       {"translate_text", "translate_text", "ocr_vision_region", "install_ocr_pack", "check_for_update"}) {
    auto r = std::make_shared<shell::RecordingResponder>();
    EXPECT_TRUE(t.shell.call("overlay", name, Json{{"text", "a"}}, r));
    calls.push_back(r);
  }
  // The count is only meaningful once the queued tasks have finished.
  t.tasks.wait_idle();
  // Exactly one, so both a call left without an answer and one answered twice would fail.
  for (auto& r : calls) EXPECT_EQ(r->answers(), 1);
}

}  // namespace
}  // namespace orlu
