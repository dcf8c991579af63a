#pragma once
// A started test application whose desktop holds the program itself (pid 100) and
// nothing else; tests add the windows they need.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/test_app.hpp"

namespace orlu::test {

inline constexpr uint32_t kOwnPid = 100;
inline constexpr uint32_t kGamePid = 200;

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.desktop.set_screen(1920, 1080);
    t.desktop.set_current_pid(kOwnPid);
    t.desktop.set_process(kOwnPid, "/usr/lib/orlu/ORLU");
    t.desktop.set_process(kGamePid, "/home/player/games/Game.x86_64");
    ASSERT_TRUE(t.start());
    t.shell.clear_events();
    // The setup hook logs its own lines; tests look only at what follows.
    skip_log_ = t.log_text().size();
  }

  // A lit game window of the game process.
  static platform::FakeWindow game(platform::WindowId id, platform::ScreenRect r) {
    platform::FakeWindow w;
    w.id = id;
    w.rect = r;
    w.pid = kGamePid;
    w.fill(40, 120, 200);
    return w;
  }

  // The log lines written since SetUp, without their time stamps.
  std::vector<std::string> log_lines() const {
    std::string text = t.log_text().substr(skip_log_);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line.size() > 20 ? line.substr(20) : line);
    return lines;
  }

  // The log lines that begin with `prefix`.
  std::vector<std::string> log_lines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& l : log_lines())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  TestApp t;
  size_t skip_log_ = 0;
};

}  // namespace orlu::test
