#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "app/autostart.hpp"
#include "support/test_app.hpp"

namespace orlu {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Autostart, ExecValueSurvivesEveryKindOfPath) {
  struct Case {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/usr/bin/orlu", "/usr/bin/orlu"},
      // A blank needs quotes; inside them no escape is needed.
      {"/home/p/My Games/orlu", "\"/home/p/My Games/orlu\""},
      // $ and " are escaped for the argument, and that backslash doubled for the string.
      {"/opt/a$b/\"x\"/orlu", "\"/opt/a\\\\$b/\\\\\"x\\\\\"/orlu\""},
      // A backslash is escaped twice over.
      {"/opt/a\\b/orlu", "\"/opt/a\\\\\\\\b/orlu\""},
      // % starts a field code unless doubled.
      {"/opt/100%/orlu", "/opt/100%%/orlu"},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop_exec_value(c.path), c.exec) << c.path;
}

TEST(Autostart, WritesAndRemovesTheSessionEntry) {
  test::TestApp t;
  ASSERT_TRUE(t.start());
  fs::path config = t.data.path() / "config";
  t.system.set_config_dir(config);
  t.system.set_executable("/home/p/orlu build/orlu");
  fs::path entry = config / "autostart" / "orlu.desktop";

  auto status = t.call("autostart_status");
  ASSERT_TRUE(status->resolved()) << status->error();
  EXPECT_EQ(status->value(), (Json{{"supported", true}, {"enabled", false}}));

  auto on = t.call("set_autostart", {{"enabled", true}});
  ASSERT_TRUE(on->resolved()) << on->error();
  EXPECT_EQ(on->value(), (Json{{"supported", true}, {"enabled", true}}));
  std::string text = read_text(entry);
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=\"/home/p/orlu build/orlu\"\n"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(entry.string() + ".part"));
  EXPECT_EQ(t.call("autostart_status")->value()["enabled"], true);

  // Turning it on again rewrites the entry for the program that runs now.
  t.system.set_executable("/usr/bin/orlu");
  ASSERT_TRUE(t.call("set_autostart", {{"enabled", true}})->resolved());
  EXPECT_NE(read_text(entry).find("\nExec=/usr/bin/orlu\n"), std::string::npos);

  auto off = t.call("set_autostart", {{"enabled", false}});
  ASSERT_TRUE(off->resolved()) << off->error();
  EXPECT_EQ(off->value(), (Json{{"supported", true}, {"enabled", false}}));
  EXPECT_FALSE(fs::exists(entry));
  // Off when already off is no failure.
  EXPECT_TRUE(t.call("set_autostart", {{"enabled", false}})->resolved());
}

TEST(Autostart, FailuresNameTheStep) {
  test::TestApp t;
  ASSERT_TRUE(t.start());
  t.system.set_config_dir(std::nullopt);
  EXPECT_EQ(t.call("autostart_status")->value(), (Json{{"supported", false}, {"enabled", false}}));
  EXPECT_EQ(t.call("set_autostart", {{"enabled", true}})->error(), "no configuration folder");

  // A file where the folder should be.
  fs::path config = t.data.path() / "config";
  fs::create_directories(config);
  std::ofstream(config / "autostart") << "not a folder";
  t.system.set_config_dir(config);
  auto r = t.call("set_autostart", {{"enabled", true}});
  ASSERT_FALSE(r->resolved());
  EXPECT_EQ(r->error().rfind("create dir: ", 0), 0u) << r->error();

  EXPECT_EQ(t.call("set_autostart", Json::object())->resolved(), false);
}

}  // namespace
}  // namespace orlu
