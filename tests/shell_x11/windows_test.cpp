/*
 * Drives the running shell on a live X11 display and checks its windows, start log and tray from
 * the outside. Tests find a window by its X id, change it through xdotool, a page script or a tray
 * item, then read the result back through geometry, xprop or a screen grab. X and the window
 * manager act on requests later, so changes are polled with wait_until instead of compared at
 * once.
 */
#include <fstream>
#include <sstream>

#include "shell_x11/harness.hpp"

namespace orlu::x11test {
namespace {

using Windows = ShellTest;

// Both the outer result and the monitor inside it may be missing. A miss is recorded as a failure
// and a default Monitor returned, so the caller goes on without dereferencing nothing.
shell::Monitor primary(Harness& h) {
  auto m = h.shell.window("main")->primary_monitor();
  EXPECT_TRUE(m && *m);
  return m && *m ? **m : shell::Monitor{};
}

TEST_F(Windows, MainWindowStartsCentredFramelessAndNoSmallerThanItsMinimum) {
  uint64_t main = xid_of("main");
  ASSERT_NE(main, 0u);
  shell::Monitor m = primary(h);
  Geometry g = geometry(main);
  EXPECT_TRUE(g.viewable);
  EXPECT_EQ(g.width, 1280);
  EXPECT_EQ(g.height, 820);
  // The monitor's own position is added because it need not start at the root window's origin. At
  // 0, 0 with 1920 x 1080 this expects x = (1920 - 1280) / 2 = 320 and y = (1080 - 820) / 2 = 130.
  EXPECT_EQ(g.x, m.position.x + (static_cast<int>(m.size.width) - 1280) / 2);
  EXPECT_EQ(g.y, m.position.y + (static_cast<int>(m.size.height) - 820) / 2);
  // No native frame: decorations off in the Motif hints, and the window manager added none.
  EXPECT_NE(xprop(main, "_MOTIF_WM_HINTS").find("= 0x2, 0x0"), std::string::npos);
  EXPECT_NE(xprop(main, "_NET_FRAME_EXTENTS").find("= 0, 0, 0, 0"), std::string::npos);
  EXPECT_NE(xprop(main, "WM_NORMAL_HINTS").find("minimum size: 1040 by 680"), std::string::npos);

  // Shrinking it stops at the minimum.
  sh("xdotool windowsize " + std::to_string(main) + " 600 400");
  EXPECT_TRUE(wait_until([&] { return geometry(main).width == 1040 && geometry(main).height == 680; }))
      << geometry(main).width << "x" << geometry(main).height;
  sh("xdotool windowsize " + std::to_string(main) + " 1280 820");
  EXPECT_TRUE(wait_until([&] { return geometry(main).width == 1280; }));
}

TEST_F(Windows, OverlayExistsHiddenFromTheStart) {
  uint64_t overlay = xid_of("overlay");
  ASSERT_NE(overlay, 0u);
  EXPECT_FALSE(geometry(overlay).viewable);
  EXPECT_EQ(page("main", "return await invoke('overlay_visible');"), Json(false));
}

TEST_F(Windows, PagesKnowTheirWindowAndTheProgram) {
  for (const char* label : {"main", "overlay"}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(page(label, "return window.__ORLU_WINDOW__;"), Json(label));
    EXPECT_EQ(page(label, "return await shellCall('app.version');"), Json("1.0.11"));
    // The label is compared as a std::string, since == on two char pointers would compare
    // addresses.
    EXPECT_EQ(page(label, "return location.href;"),
              Json(std::string("orlu://app/") + (label == std::string("main") ? "index.html" : "overlay.html")));
  }
}

TEST_F(Windows, SetupLinesComeInOrderAndTheTrayHoldsItsMenu) {
  std::ifstream in(h.log_file());
  std::stringstream ss;
  ss << in.rdbuf();
  std::string log = ss.str();
  // The four start lines open the log, in this order and with nothing between them.
  std::vector<std::string> lines;
  for (size_t start = 0; start < log.size() && lines.size() < 4;) {
    size_t end = log.find('\n', start);
    // A last line without a newline ends at the end of the log; start then moves past it and the
    // loop stops.
    if (end == std::string::npos) end = log.size();
    // Drops the first 20 characters of a line. The min keeps a shorter line in bounds: for start 0
    // and end 12 both offsets are 12, so an empty string is stored.
    lines.push_back(log.substr(std::min(start + 20, end), end - std::min(start + 20, end)));  // without the time
    start = end + 1;
  }
  EXPECT_EQ(lines,
            (std::vector<std::string>{"[updater] unpackaged build: updater initialized", "[app] ORLU 1.0.11 starting",
                                      "[dpi] awareness=permonitor", "[capture] overlay filmable=true"}))
      << log;
  EXPECT_EQ(h.shell.tray_menu_labels(),
            (std::vector<std::string>{"เปิด/ปิด โอเวอร์เลย์", "เปิดหน้าต่างหลัก", "-", "ออกจากโปรแกรม"}));
}

TEST_F(Windows, ClosingTheMainWindowHidesItAndTrayOpenBringsTheSamePageBack) {
  uint64_t main = xid_of("main");
  struct Way {
    const char* name;
    std::function<void()> close;
  } ways[] = {
      {"window manager close (Alt+F4)",
       [main] { sh("xdotool windowactivate --sync " + std::to_string(main) + " key --clearmodifiers alt+F4"); }},
      {"the page's close button", [] { page("main", "shellCall('window.close'); return null;"); }},
  };
  // Each way gets a new number, so the second round cannot pass on the value left by the first. A
  // reloaded page would lose it, as it lives only in the page's window object.
  int marker = 0;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    ++marker;
    page("main", "window.__marker = " + std::to_string(marker) + "; return null;");
    Geometry before = geometry(main);
    way.close();
    EXPECT_TRUE(wait_until([&] { return !geometry(main).viewable; }));
    ASSERT_NE(h.shell.window("main"), nullptr) << "the main window must outlive a close request";
    EXPECT_EQ(xid_of("main"), main);

    ASSERT_TRUE(h.shell.activate_tray_item("open"));
    EXPECT_TRUE(wait_until([&] { return geometry(main).viewable; }));
    EXPECT_TRUE(wait_until([&] { return active_window() == main; })) << active_window();
    EXPECT_EQ(page("main", "return window.__marker;"), Json(marker)) << "the page was not kept";
    Geometry after = geometry(main);
    EXPECT_EQ(std::make_tuple(after.x, after.y, after.width, after.height),
              std::make_tuple(before.x, before.y, before.width, before.height));
  }
}

TEST_F(Windows, TrayToggleShowsAndHidesTheOverlay) {
  uint64_t overlay = xid_of("overlay");
  ASSERT_TRUE(h.shell.activate_tray_item("toggle"));
  EXPECT_TRUE(wait_until([&] { return geometry(overlay).viewable; }));
  ASSERT_TRUE(h.shell.activate_tray_item("toggle"));
  EXPECT_TRUE(wait_until([&] { return !geometry(overlay).viewable; }));
  EXPECT_FALSE(h.shell.activate_tray_item("no-such-item"));
}

TEST_F(Windows, ScreenshotOfBothWindows) {
  const char* dir = std::getenv("ORLU_ARTIFACT_DIR");
  std::filesystem::path out =
      std::filesystem::path(dir && *dir ? dir : ORLU_DEFAULT_ARTIFACT_DIR) / "shell-windows.png";
  std::filesystem::create_directories(out.parent_path());
  page("main", "return await invoke('set_overlay_visible', {visible: true});");
  uint64_t overlay = xid_of("overlay");
  ASSERT_TRUE(wait_until([&] { return geometry(overlay).viewable; }));
  // The overlay is transparent where its page paints nothing: the main window shows
  // through at its centre, and the page's red box is drawn over it. A mapped window shows
  // its page a moment later: wait for the box, within a limit.
  auto pixel = [&](int x, int y) {
    // Grabs one pixel of the root window, so the colour is what the screen shows with all windows
    // combined, not what one window holds.
    return sh("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
              " -format '%[pixel:p{0,0}]' info:");
  };
  std::string at_box;
  EXPECT_TRUE(wait_until([&] { return (at_box = pixel(150, 150)) == "srgb(255,0,0)"; }, 10000))
      << "the overlay's box was not painted: " << at_box;
  // An old file is removed first, so the checks below can only be met by this run's grab.
  std::filesystem::remove(out);
  int status = 0;
  sh("import -window root '" + out.string() + "'", &status);
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(std::filesystem::exists(out));
  EXPECT_GT(std::filesystem::file_size(out), 1000u);
  // With the sizes of the first test on a 1920 x 1080 screen, the main window covers x 320 to 1599
  // and y 130 to 949: this point lies inside it, the box at 150, 150 outside.
  EXPECT_EQ(pixel(960, 540), "srgb(32,36,58)");
  EXPECT_EQ(pixel(150, 150), "srgb(255,0,0)");
}

}  // namespace
}  // namespace orlu::x11test
