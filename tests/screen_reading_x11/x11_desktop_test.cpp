// What the X11 desktop reports for windows whose properties the test sets itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/x11/x11_desktop.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/shape.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orlu {
namespace {

using namespace std::chrono_literals;
namespace ex = platform::exstyle;

// Sets window properties through `d_` and asks `desktop_`, which opens its own connection, what it
// makes of them. Changes therefore need an XSync on `d_` before a query. The members are public
// because the setup lambdas of the case table and a test outside the fixture use them.
class X11DesktopTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    d_ = XOpenDisplay(nullptr);
    ASSERT_TRUE(d_);
    desktop_ = platform::make_x11_desktop();
  }
  void TearDown() override {
    // Null after a skip, since TearDown runs then too.
    if (!d_) return;
    // `made_` may hold just live windows: destroying one twice raises an X error, and Xlib's
    // default handler ends the process.
    for (Window w : made_) XDestroyWindow(d_, w);
    XCloseDisplay(d_);
  }

  // The window is created but not mapped; tests that need it on screen call `map_managed`.
  Window make(int x = 100, int y = 100, int w = 300, int h = 200) {
    Window win = XCreateSimpleWindow(d_, DefaultRootWindow(d_), x, y, w, h, 0, 0, 0xffffff);
    made_.push_back(win);
    return win;
  }
  Atom atom(const char* name) { return XInternAtom(d_, name, False); }
  // Takes the values by copy because XChangeProperty wants a pointer to non-const data. Atom is an
  // unsigned long, the item size Xlib expects for format 32.
  void set_atoms(Window w, const char* prop, std::vector<Atom> values) {
    XChangeProperty(d_, w, atom(prop), XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
  }
  void set_type(Window w, const char* type) { set_atoms(w, "_NET_WM_WINDOW_TYPE", {atom(type)}); }

  // Maps the window and waits until the window manager lists it.
  bool map_managed(Window w) {
    XMapWindow(d_, w);
    XSync(d_, False);
    // Both conditions matter: a manager handles the map request in its own time, so the window can
    // exist on the server before it is listed or shown.
    return eventually([&] {
      auto all = desktop_->windows_top_down();
      return std::find(all.begin(), all.end(), w) != all.end() && desktop_->is_visible(w);
    });
  }
  // Polls for about 3 seconds, 100 tries 30 ms apart. Static, so that the test without the fixture
  // can use it.
  static bool eventually(const std::function<bool()>& cond) {
    for (int i = 0; i < 100; ++i) {
      if (cond()) return true;
      std::this_thread::sleep_for(30ms);
    }
    return false;
  }

  Display* d_ = nullptr;
  std::vector<Window> made_;
  std::unique_ptr<platform::Desktop> desktop_;
};

TEST_F(X11DesktopTest, WindowPropertiesMapToTheStyleBitsOfTheRejectTests) {
  struct Case {
    const char* name;
    std::function<void(X11DesktopTest&, Window)> setup;
    // The exact set of bits expected; a bit too many fails as well as one missing.
    uint32_t style;
  } cases[] = {
      {"plain", [](X11DesktopTest&, Window) {}, 0},
      {"normal", [](X11DesktopTest& t, Window w) { t.set_type(w, "_NET_WM_WINDOW_TYPE_NORMAL"); }, 0},
      {"dialog", [](X11DesktopTest& t, Window w) { t.set_type(w, "_NET_WM_WINDOW_TYPE_DIALOG"); }, 0},
      {"utility", [](X11DesktopTest& t, Window w) { t.set_type(w, "_NET_WM_WINDOW_TYPE_UTILITY"); }, ex::kToolWindow},
      {"toolbar", [](X11DesktopTest& t, Window w) { t.set_type(w, "_NET_WM_WINDOW_TYPE_TOOLBAR"); }, ex::kToolWindow},
      {"menu", [](X11DesktopTest& t, Window w) { t.set_type(w, "_NET_WM_WINDOW_TYPE_MENU"); }, ex::kToolWindow},
      {"dock", [](X11DesktopTest& t, Window w) { t.set_type(w, "_NET_WM_WINDOW_TYPE_DOCK"); }, ex::kToolWindow},
      {"splash", [](X11DesktopTest& t, Window w) { t.set_type(w, "_NET_WM_WINDOW_TYPE_SPLASH"); }, ex::kToolWindow},
      {"notification", [](X11DesktopTest& t, Window w) { t.set_type(w, "_NET_WM_WINDOW_TYPE_NOTIFICATION"); },
       ex::kToolWindow},
      {"the first type counts",
       [](X11DesktopTest& t, Window w) {
         // The property lists types in order of preference. NORMAL comes first here, so the
         // UTILITY after it must not set the tool window bit.
         t.set_atoms(w, "_NET_WM_WINDOW_TYPE",
                     {t.atom("_NET_WM_WINDOW_TYPE_NORMAL"), t.atom("_NET_WM_WINDOW_TYPE_UTILITY")});
       },
       0},
      {"never takes the keyboard",
       [](X11DesktopTest& t, Window w) {
         XWMHints h{};
         // The flag says that `input` is filled in; without it the False below would carry no
         // meaning.
         h.flags = InputHint;
         h.input = False;
         XSetWMHints(t.d_, w, &h);
       },
       ex::kNoActivate},
      {"takes the keyboard itself",
       [](X11DesktopTest& t, Window w) {
         XWMHints h{};
         h.flags = InputHint;
         h.input = False;
         XSetWMHints(t.d_, w, &h);
         // The same False hint as in the case before, but with WM_TAKE_FOCUS the window announces
         // that it takes the focus itself when asked, so it must not count as one that can't be
         // activated.
         Atom take = t.atom("WM_TAKE_FOCUS");
         XSetWMProtocols(t.d_, w, &take, 1);
       },
       0},
      {"input hint true",
       [](X11DesktopTest& t, Window w) {
         XWMHints h{};
         h.flags = InputHint;
         h.input = True;
         XSetWMHints(t.d_, w, &h);
       },
       0},
      {"clicks pass through",
       [](X11DesktopTest& t, Window w) {
         // Setting the input shape to zero rectangles leaves no area that receives clicks, while
         // the window stays drawn as before.
         XShapeCombineRectangles(t.d_, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
       },
       ex::kTransparent},
      {"all at once",
       [](X11DesktopTest& t, Window w) {
         // Input shape, hint and type are three separate sources, and their bits must add up.
         XShapeCombineRectangles(t.d_, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
         XWMHints h{};
         h.flags = InputHint;
         h.input = False;
         XSetWMHints(t.d_, w, &h);
         t.set_type(w, "_NET_WM_WINDOW_TYPE_DOCK");
       },
       ex::kTransparent | ex::kNoActivate | ex::kToolWindow},
  };
  for (const auto& k : cases) {
    // A fresh window per case, so that no property carries over. It is never mapped, so the bits
    // have to come from the properties alone.
    Window w = make();
    k.setup(*this, w);
    // Flushes the setup and waits until the server has handled it; otherwise the query on the
    // other connection could come first.
    XSync(d_, False);
    EXPECT_EQ(desktop_->extended_style(w), k.style) << k.name;
  }
}

TEST_F(X11DesktopTest, ClassOwnerAndProcessComeFromTheWindowsProperties) {
  Window game = make(), dialog = make(), desk = make(), bare = make();
  // The fields are instance name, then class name, and `class_name` is expected to give the
  // second. The casts are needed because the struct has non-const pointers; Xlib only reads them.
  XClassHint hint{const_cast<char*>("game"), const_cast<char*>("SuperGame")};
  XSetClassHint(d_, game, &hint);
  XSetTransientForHint(d_, dialog, game);
  set_type(desk, "_NET_WM_WINDOW_TYPE_DESKTOP");
  // A made-up number, so that the answer must come from the property and not from the process that
  // made the window.
  unsigned long pid = 4242;
  XChangeProperty(d_, game, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  XSync(d_, False);

  EXPECT_EQ(desktop_->class_name(game).value(), "SuperGame");
  EXPECT_EQ(desktop_->class_name(desk).value(), "Progman") << "a desktop window is the desktop shell";
  EXPECT_FALSE(desktop_->class_name(bare)) << "no class hint";
  EXPECT_EQ(desktop_->owner(dialog), std::optional<platform::WindowId>(game));
  EXPECT_EQ(desktop_->owner(game), std::nullopt);
  EXPECT_EQ(desktop_->window_pid(game), 4242u);
  // Without the property the server knows which client made the window: this process.
  EXPECT_EQ(desktop_->window_pid(bare), desktop_->current_pid());
  auto path = desktop_->process_image_path(desktop_->current_pid());
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->ends_with("/test_screen_reading_x11") || path->find("test_screen_reading_x11") != std::string::npos)
      << *path;
  // Far above the highest process id Linux hands out, 4194304, so no such process can exist.
  EXPECT_FALSE(desktop_->process_image_path(0x7ffffff0));
}

TEST_F(X11DesktopTest, StackingOrderIsTopmostFirstAndHiddenWindowsAreNotVisible) {
  // The two overlap, from (100, 100) to (250, 250), so one really covers the other.
  Window a = make(50, 50, 200, 200), b = make(100, 100, 200, 200);
  ASSERT_TRUE(map_managed(a));
  ASSERT_TRUE(map_managed(b));
  // Gives the index from the top. A window missing from the list gets the list's length and so
  // counts as lowest.
  auto position = [&](Window w) {
    auto all = desktop_->windows_top_down();
    return std::find(all.begin(), all.end(), w) - all.begin();
  };
  // Restacking goes through the window manager, so the new order may show up a little later.
  EXPECT_TRUE(eventually([&] { return position(b) < position(a); })) << "the later window is on top";
  XRaiseWindow(d_, a);
  XSync(d_, False);
  EXPECT_TRUE(eventually([&] { return position(a) < position(b); })) << "raised";

  // The rectangle is the frame's: it holds the client area.
  auto r = desktop_->window_rect(b);
  ASSERT_TRUE(r);
  int cx = 0, cy = 0;
  Window child;
  // Gives the corner of the client area on the screen, without any frame around it. The checks
  // below are inequalities because a frame may add to each side, and without one both rectangles
  // are equal.
  XTranslateCoordinates(d_, b, DefaultRootWindow(d_), 0, 0, &cx, &cy, &child);
  EXPECT_LE(r->left, cx);
  EXPECT_LE(r->top, cy);
  EXPECT_GE(r->right, cx + 200);
  EXPECT_GE(r->bottom, cy + 200);
  EXPECT_FALSE(desktop_->is_cloaked(b).value());

  // This just asks the manager to minimise the window, so the effects are polled for.
  XIconifyWindow(d_, b, DefaultScreen(d_));
  XSync(d_, False);
  EXPECT_TRUE(eventually([&] { return !desktop_->is_visible(b); })) << "minimised";
  // Checks that there is an answer before reading it, since the query can also fail.
  EXPECT_TRUE(eventually([&] { return desktop_->is_cloaked(b).ok() && *desktop_->is_cloaked(b); }));
  auto img = desktop_->render_window(b, {0, 0, 10, 10});
  EXPECT_FALSE(img) << "a minimised window has no pixels to give";
}

TEST_F(X11DesktopTest, AWindowThatIsGoneGivesErrorsNotACrash) {
  Window w = make();
  ASSERT_TRUE(map_managed(w));
  XDestroyWindow(d_, w);
  // Already destroyed, so TearDown must not destroy it again.
  made_.pop_back();
  XSync(d_, False);
  // Three kinds of bad handle: one that was valid a moment ago, one that was never handed out
  // here, and zero.
  for (platform::WindowId id : {platform::WindowId{w}, platform::WindowId{0x7fffff01}, platform::WindowId{0}}) {
    EXPECT_FALSE(desktop_->is_window(id));
    EXPECT_FALSE(desktop_->window_rect(id));
    EXPECT_FALSE(desktop_->is_visible(id));
    // Tests for a failed query, not for the answer "not cloaked", which the stacking test reads
    // with `value()`.
    EXPECT_FALSE(desktop_->is_cloaked(id));
    EXPECT_EQ(desktop_->window_pid(id), 0u);
    EXPECT_FALSE(desktop_->class_name(id));
    EXPECT_EQ(desktop_->extended_style(id), 0u);
    EXPECT_EQ(desktop_->owner(id), std::nullopt);
    EXPECT_FALSE(desktop_->render_window(id, {0, 0, 10, 10}));
  }
  // The connection still works afterwards.
  EXPECT_GT(desktop_->screen_width(), 0);
}

// A second X server without the compositing extension: no window has pixels of its own
// there, and reading one would read the screen with whatever lies over it.
TEST(X11DesktopWithoutComposite, RenderingAWindowFailsInsteadOfReadingTheScreen) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
  // A display number no server holds: the lock files of this machine's servers say which.
  int number = 90;
  while (number < 200 && std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) ++number;
  // Appended, not "+"-joined: GCC 12 at -O3 warns falsely (-Wrestrict) about the joined form.
  std::string name = ":";
  name += std::to_string(number);
  pid_t server = fork();
  if (server == 0) {
    execlp("Xvfb", "Xvfb", name.c_str(), "-extension", "Composite", "-nolisten", "tcp", "-screen", "0", "640x480x24",
           static_cast<char*>(nullptr));
    // Reached when Xvfb can't be run. The child leaves at once, without going on with the tests,
    // and the parent then fails at the connection check.
    _exit(127);
  }
  // Stops the server on each way out of the test, a failed assertion included. `desktop` is
  // declared later and so destroyed first, which closes its connection while the server is still
  // up.
  struct Stop {
    pid_t pid;
    ~Stop() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } stop{server};
  Display* d = nullptr;
  // The server needs a moment before it listens, so connecting is tried for up to 5 seconds.
  for (int i = 0; i < 100 && !d; ++i) {
    std::this_thread::sleep_for(50ms);
    d = XOpenDisplay(name.c_str());
  }
  ASSERT_TRUE(d) << "Xvfb did not start on " << name;
  int ev = 0, er = 0;
  // Confirms the condition the test rests on: the extension really is off.
  EXPECT_FALSE(XCompositeQueryExtension(d, &ev, &er));
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 200, 100, 0, 0, 0xff0000);
  XMapWindow(d, w);
  XSync(d, False);

  // Given the name explicitly, since the default would be the server in DISPLAY.
  auto desktop = platform::make_x11_desktop(name.c_str());
  // No window manager runs on this server, so the mapped window becomes visible without one, and
  // the failure below can't be blamed on a hidden window.
  EXPECT_TRUE(X11DesktopTest::eventually([&] { return desktop->is_visible(w); }));
  auto img = desktop->render_window(w, {0, 0, 200, 100});
  ASSERT_FALSE(img) << "read the screen's pixels";
  // The message must name the cause, so that another failure doesn't pass for this one.
  EXPECT_NE(img.error().find("compositing"), std::string::npos) << img.error();
  XCloseDisplay(d);
}

}  // namespace
}  // namespace orlu
