/*
 * Presses real keys with xdotool and checks what F9 and F10 do to the overlay window, to the
 * keyboard focus and to the events the pages receive. Key presses take effect some time after
 * xdotool returns, so expected changes are polled with wait_until, while effects that must not
 * happen get a fixed pause before the check. The pages count translate-region events, and the
 * exact counts expected here need that log to be empty when a test begins. The last test holds F8
 * from a second process to see how registration fails and recovers.
 */
#include <fstream>
#include <sstream>

#include "shell_x11/harness.hpp"

namespace orlu::x11test {
namespace {

using Hotkeys = ShellTest;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// X treats NumLock and CapsLock as modifiers and matches a key grab against the exact modifier
// state, so a grab for bare F10 alone would miss the key while a lock is on.
TEST_F(Hotkeys, F10TogglesTheOverlayOverThePrimaryMonitorWhateverTheLockKeys) {
  uint64_t overlay = xid_of("overlay");
  uint64_t main = xid_of("main");
  auto monitor = h.shell.window("overlay")->primary_monitor();
  // Two things are checked: that the query succeeded, and that it found a primary monitor.
  ASSERT_TRUE(monitor && *monitor);
  struct Locks {
    const char* name;
    const char* toggle;  // pressed before and after, empty for none
  } cases[] = {{"no lock key", ""}, {"NumLock on", "Num_Lock"}, {"CapsLock on", "Caps_Lock"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.toggle) sh(std::string("xdotool key ") + c.toggle);
    sh("xdotool key F10");
    ASSERT_TRUE(wait_until([&] { return geometry(overlay).viewable; }));
    Geometry g = geometry(overlay);
    EXPECT_EQ(g.x, (*monitor)->position.x);
    EXPECT_EQ(g.y, (*monitor)->position.y);
    EXPECT_EQ(g.width, static_cast<int>((*monitor)->size.width));
    EXPECT_EQ(g.height, static_cast<int>((*monitor)->size.height));
    EXPECT_TRUE(wait_until([&] { return active_window() == overlay; })) << "F10 shows and focuses";
    std::string state = xprop(overlay, "_NET_WM_STATE");
    EXPECT_TRUE(has(state, "_NET_WM_STATE_ABOVE")) << state;
    EXPECT_TRUE(has(state, "_NET_WM_STATE_SKIP_TASKBAR")) << state;
    EXPECT_TRUE(has(state, "_NET_WM_STATE_SKIP_PAGER")) << state;
    std::string hints = xprop(overlay, "WM_NORMAL_HINTS");
    std::string size = std::to_string((*monitor)->size.width) + " by " + std::to_string((*monitor)->size.height);
    // Equal minimum and maximum sizes fix the window's size. On a 1920x1080 monitor both hints
    // must read "1920 by 1080".
    EXPECT_TRUE(has(hints, "minimum size: " + size) && has(hints, "maximum size: " + size)) << hints;
    EXPECT_TRUE(has(xprop(overlay, "_MOTIF_WM_HINTS"), "= 0x2, 0x0"));

    // The main window taking focus does not bring it above the overlay.
    sh("xdotool windowactivate --sync " + std::to_string(main));
    std::string stacking = sh("xprop -root _NET_CLIENT_LIST_STACKING");
    auto hex = [](uint64_t id) {
      std::ostringstream s;
      s << "0x" << std::hex << id;
      return s.str();
    };
    // The property lists windows from bottom to top, so the id found later in the text belongs to
    // the higher window.
    EXPECT_GT(stacking.find(hex(overlay)), stacking.find(hex(main))) << stacking;

    sh("xdotool key F10");
    EXPECT_TRUE(wait_until([&] { return !geometry(overlay).viewable; }));
    // The second press undoes the first, so the lock state does not carry over into the next case.
    if (*c.toggle) sh(std::string("xdotool key ") + c.toggle);
  }
}

TEST_F(Hotkeys, F10WithAModifierIsNotTheShortcut) {
  uint64_t overlay = xid_of("overlay");
  // (Shift+F10 stays out: in a focused page it opens the context menu, which takes the keyboard.)
  for (const char* keys : {"ctrl+F10", "ctrl+F9", "shift+F9", "super+F10"}) {
    SCOPED_TRACE(keys);
    sh(std::string("xdotool key ") + keys);
    // Nothing signals that a key was ignored, so the test gives a wrong reaction 300 ms to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(geometry(overlay).viewable);
  }
  EXPECT_EQ(page("overlay", "return eventsNamed('translate-region').length;"), Json(0));
}

TEST_F(Hotkeys, F9ShowsTheOverlayWithoutFocusAndAsksEveryPageToTranslate) {
  uint64_t overlay = xid_of("overlay");
  uint64_t main = xid_of("main");
  // Gives the focus a known owner, which the check after F9 compares against.
  sh("xdotool windowactivate --sync " + std::to_string(main));
  sh("xdotool key F9");
  ASSERT_TRUE(wait_until([&] { return geometry(overlay).viewable; }));
  for (const char* label : {"overlay", "main"}) {
    SCOPED_TRACE(label);
    EXPECT_TRUE(wait_until([&] { return page(label, "return eventsNamed('translate-region').length;") == Json(1); }));
    EXPECT_EQ(page(label, "return eventsNamed('translate-region')[0].payload;"), Json(nullptr));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(active_window(), main) << "F9 must not take the focus";
  // F9 again while shown: shown still, a second request.
  sh("xdotool key F9");
  EXPECT_TRUE(wait_until([&] { return page("overlay", "return eventsNamed('translate-region').length;") == Json(2); }));
  EXPECT_TRUE(geometry(overlay).viewable);
}

TEST_F(Hotkeys, AKeyHeldByAnotherProgramCannotBeRegistered) {
  std::filesystem::path ready = h.root / "grab-ready.txt";
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string pid = sh("'" + self + "' --grab-key F8 '" + ready.string() + "' >/dev/null 2>&1 & echo $!");
  ASSERT_FALSE(pid.empty());
  // The file can exist before its line is written, so its size is checked as well.
  ASSERT_TRUE(
      wait_until([&] { return std::filesystem::exists(ready) && std::filesystem::file_size(ready) > 0; }, 15000));
  std::ifstream in(ready);
  std::string what;
  std::getline(in, what);
  ASSERT_EQ(what, "grabbed");

  // X refuses a grab that another client holds. The result is kept and asserted only after the
  // kill, so a failed assertion here does not leave the helper holding F8.
  auto taken = h.shell.register_shortcut({0, "F8"});
  sh("kill " + pid);
  ASSERT_FALSE(taken);
  EXPECT_NE(taken.error().find("F8"), std::string::npos) << taken.error();

  // Once the other program is gone the key is free again.
  EXPECT_TRUE(wait_until([&] { return static_cast<bool>(h.shell.register_shortcut({0, "F8"})); }, 5000));
  EXPECT_FALSE(h.shell.register_shortcut({0, "NoSuchKey"}));
}

}  // namespace
}  // namespace orlu::x11test
