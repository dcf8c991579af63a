/*
 * Runs start-up against a headless shell and then drives the windows through hotkeys, tray and
 * close requests. The headless windows record each request as text, so the tests compare which
 * requests were made and in what order. The Setup tests each start an app of their own, several
 * with a fault planted beforehand or inside the setup callback. The WindowsTest fixture starts the
 * app first and clears the records, so its tests see only what their own input causes.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "app/setup.hpp"
#include "app/windows.hpp"
#include "support/test_app.hpp"

namespace orlu {
namespace {

// Splits the log into messages. Each line must end with a line feed and begin with the
// 20-character stamp: for a line from 0 with its line feed at 24, the four characters from 20 on
// are kept. A message with line feeds inside does not fit this.
std::vector<std::string> log_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    out.push_back(text.substr(start + 20, end - start - 20));  // without the timestamp
    start = end + 1;
  }
  return out;
}

TEST(Setup, UnpackagedRunLogsInOrderAndPlacesTheOverlay) {
  test::TestApp t;
  t.shell.headless_window("overlay");  // not created before start
  ASSERT_TRUE(t.start());
  // The four start lines, first and in this order.
  auto lines = log_lines(t.log_text());
  // Stops the test here when lines are missing, since the indexing below would run past the end.
  ASSERT_GE(lines.size(), 4u) << t.log_text();
  EXPECT_EQ(lines[0], "[updater] unpackaged build: updater initialized");
  EXPECT_EQ(lines[1], "[app] ORLU 1.0.11 starting");
  EXPECT_EQ(lines[2], "[dpi] awareness=permonitor");
  EXPECT_EQ(lines[3], "[capture] overlay filmable=true");

  EXPECT_EQ(t.shell.shortcuts(), (std::vector<shell::Shortcut>{kF10, kF9}));
  auto* overlay = t.shell.headless_window("overlay");
  EXPECT_EQ(overlay->ops(), (std::vector<std::string>{"set_position 0 0", "set_size 1920 1080"}));
  EXPECT_FALSE(overlay->visible());

  const auto& tray = t.shell.tray();
  ASSERT_TRUE(tray.has_value());
  EXPECT_EQ(tray->tooltip, "ORLU");
  EXPECT_FALSE(tray->menu_on_left_click);
  ASSERT_EQ(tray->menu.size(), 4u);
  EXPECT_EQ(tray->menu[0].id, "toggle");
  EXPECT_EQ(tray->menu[0].label, "เปิด/ปิด โอเวอร์เลย์");
  EXPECT_EQ(tray->menu[1].label, "เปิดหน้าต่างหลัก");
  EXPECT_TRUE(tray->menu[2].separator);
  EXPECT_EQ(tray->menu[3].label, "ออกจากโปรแกรม");
  ASSERT_NE(tray->icon_rgba, nullptr);
  EXPECT_EQ(tray->icon_rgba->size(), 4096u);
}

TEST(Setup, PackagedRunSkipsTheUpdater) {
  test::TestApp t;
  t.system.set_packaged(true);
  ASSERT_TRUE(t.start());
  auto lines = log_lines(t.log_text());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "[updater] packaged install detected: updater not initialized");
}

TEST(Setup, TakenHotkeyFailsStartUp) {
  test::TestApp t;
  // F10 is registered first, and its failure ends start-up before F9 and the tray are reached. The
  // second app below gets past the hotkeys and fails at the tray instead.
  t.shell.fail("register:F10");
  auto s = t.start();
  ASSERT_FALSE(s);
  EXPECT_TRUE(t.shell.shortcuts().empty());  // F9 was not tried
  EXPECT_FALSE(t.shell.tray().has_value());

  test::TestApp u;
  u.shell.fail("tray");
  EXPECT_FALSE(u.start());
}

TEST(Setup, WatcherThreadThatCannotStartFailsStartUp) {
  // In a child whose address space has no room left for another thread's stack.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The limit set below cannot be raised again, so all this happens in a child process. It leaves
  // through _Exit, without running destructors, and reports by exit code: 101 for the expected
  // failure, 0 if start-up went through. The message on stderr is matched as well.
  EXPECT_EXIT(
      {
        test::TestApp t;
        shell::ShellStart s;
        s.setup = [&] {
          long pages = 0;
          if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
          }
          rlimit limit{};
          // The first number in statm is the size of the address space in pages. The limit allows
          // 2 MiB more than that, enough for small allocations but not for a usual thread stack of
          // 8 MiB. With 50,000 pages of 4096 bytes it is 204,800,000 + 2,097,152 bytes.
          limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (2 << 20);
          setrlimit(RLIMIT_AS, &limit);
          return setup_app(t.host);
        };
        auto r = t.shell.start(s);
        std::fprintf(stderr, "%s\n", r ? "started" : r.error().c_str());
        std::_Exit(r ? 0 : 101);
      },
      ::testing::ExitedWithCode(101), "cannot start the click-through watcher thread: ");
}

TEST(Setup, OverlayCoversExactlyThePrimaryMonitor) {
  struct Case {
    std::optional<shell::Monitor> monitor;
    std::vector<std::string> ops;
  };
  // The scale of 1.5 must not enter the result: the size stays 2560 by 1440. Without a monitor the
  // overlay is neither moved nor sized.
  const Case cases[] = {
      {shell::Monitor{{0, 0}, {2560, 1440}, 1.5}, {"set_position 0 0", "set_size 2560 1440"}},
      {std::nullopt, {}},
  };
  for (const auto& c : cases) {
    test::TestApp t;
    shell::ShellStart s;
    s.setup = [&] {
      t.shell.headless_window("overlay")->set_monitor(c.monitor);
      return setup_app(t.host, SetupOptions{false});
    };
    ASSERT_TRUE(t.shell.start(s));
    EXPECT_EQ(t.shell.headless_window("overlay")->ops(), c.ops);
  }
}

TEST(Setup, FilmableLineReportsAMissingHandle) {
  test::TestApp t;
  shell::ShellStart s;
  // The overlay exists only once the shell starts, so its handle is taken away inside the
  // callback, just before setup_app looks at it. Start-up still succeeds.
  s.setup = [&] {
    t.shell.headless_window("overlay")->set_native_handle(std::nullopt);
    return setup_app(t.host, SetupOptions{false});
  };
  ASSERT_TRUE(t.shell.start(s));
  EXPECT_NE(t.log_text().find("[capture] overlay filmable=no reason=no_hwnd\n"), std::string::npos);
}

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.start());
    overlay = t.shell.headless_window("overlay");
    main = t.shell.headless_window("main");
    // Start-up has already placed and sized the overlay; left in the record, those requests would
    // break the tests that compare the whole list.
    overlay->clear_ops();
    main->clear_ops();
    t.shell.clear_events();
  }
  size_t translate_events() {
    size_t n = 0;
    for (auto& e : t.shell.events())
      if (e.event == "translate-region" && e.target == "*" && e.payload.is_null()) ++n;
    return n;
  }
  test::TestApp t;
  shell::HeadlessWindow* overlay = nullptr;
  shell::HeadlessWindow* main = nullptr;
};

TEST_F(WindowsTest, F10TogglesAndReleasesDoNothing) {
  t.shell.press(kF10);
  // A release handled like a press would hide the overlay again at once.
  t.shell.press(kF10, shell::ShortcutState::Released);
  EXPECT_TRUE(overlay->visible());
  t.shell.press(kF10);
  EXPECT_FALSE(overlay->visible());
  EXPECT_EQ(overlay->ops(), (std::vector<std::string>{"show", "focus", "hide"}));
}

TEST_F(WindowsTest, F9ShowsWithoutFocusAndAsksForATranslation) {
  t.shell.press(kF9);
  EXPECT_EQ(overlay->ops(), std::vector<std::string>{"show"});
  EXPECT_EQ(translate_events(), 1u);
  t.shell.press(shell::Shortcut{shell::ModControl, "F9"});
  t.shell.press(kF9, shell::ShortcutState::Released);
  EXPECT_EQ(translate_events(), 1u);
  // Without an overlay, F9 asks for no translation: the count stays at the one from the first
  // press.
  t.shell.remove_window("overlay");
  t.shell.press(kF9);
  EXPECT_EQ(translate_events(), 1u);
}

TEST_F(WindowsTest, FailedVisibilityQueryCountsAsHidden) {
  overlay->fail("is_visible");
  toggle_overlay(t.app);
  EXPECT_EQ(overlay->ops(), (std::vector<std::string>{"show", "focus"}));
}

TEST_F(WindowsTest, FailedRequestsDoNotStopTheNextStep) {
  main->fail("show");
  show_main_window(t.app);
  // A request is recorded even when it fails, so "show" is listed here too.
  EXPECT_EQ(main->ops(), (std::vector<std::string>{"show", "unminimize", "focus"}));
}

TEST_F(WindowsTest, TrayMenuAndIconEvents) {
  const auto& tray = *t.shell.tray();
  tray.on_menu("toggle");
  EXPECT_TRUE(overlay->visible());
  tray.on_menu("unknown");
  tray.on_menu("open");
  EXPECT_EQ(main->ops(), (std::vector<std::string>{"show", "unminimize", "focus"}));
  main->clear_ops();

  using shell::ButtonState;
  using shell::MouseButton;
  using shell::TrayEventKind;
  tray.on_tray({TrayEventKind::Click, MouseButton::Left, ButtonState::Down});
  tray.on_tray({TrayEventKind::Click, MouseButton::Left, ButtonState::Up});
  tray.on_tray({TrayEventKind::DoubleClick, MouseButton::Left, ButtonState::Up});
  tray.on_tray({TrayEventKind::Click, MouseButton::Right, ButtonState::Up});
  tray.on_tray({TrayEventKind::Enter, MouseButton::Left, ButtonState::Up});
  // Only the total is checked: three requests for each opening, so two of the five events open the
  // window.
  EXPECT_EQ(main->ops().size(), 6u);  // two left-button clicks, three requests each

  EXPECT_FALSE(t.shell.exit_code().has_value());
  tray.on_menu("quit");
  EXPECT_EQ(t.shell.exit_code(), std::optional<int>(0));
}

TEST_F(WindowsTest, ClosingTheMainWindowHidesIt) {
  // The window is hidden rather than destroyed, which is why the tray can show the same one again.
  EXPECT_TRUE(main->request_close());
  EXPECT_FALSE(main->visible());
  t.shell.tray()->on_menu("open");
  EXPECT_TRUE(main->visible());
}

}  // namespace
}  // namespace orlu
