/*
 * Checks which mouse clicks the overlay takes and which reach the window underneath. A real xev
 * window is placed below, the page reports its interactive regions, and xdotool moves the pointer
 * and clicks. When the result for the pointer's position flips, the page receives
 * click-through-changed, whose payload is true while input passes through. Clicks are counted on
 * both sides, in the overlay's __clicks and in xev's output file, so one that lands on the wrong
 * side is noticed.
 */
#include <fstream>
#include <sstream>

#include "shell_x11/harness.hpp"

namespace orlu::x11test {
namespace {

// A plain client window below the overlay that writes down the clicks it receives.
class WindowBelow {
 public:
  explicit WindowBelow(const std::filesystem::path& out) : out_(out) {
    // Both output streams of xev are redirected, so it does not hold sh()'s pipe open and the call
    // returns as soon as the process id is printed.
    pid_ =
        sh("xev -event button -geometry 1920x1080+0+0 -name orlu-below > '" + out.string() + "' 2>/dev/null & echo $!");
    while (!pid_.empty() && (pid_.back() == '\n' || pid_.back() == ' ')) pid_.pop_back();
  }
  ~WindowBelow() {
    if (!pid_.empty()) sh("kill " + pid_);
  }
  bool started() const {
    return !pid_.empty() && wait_until([] { return !sh("xdotool search --name '^orlu-below$'").empty(); });
  }
  // Rereads the whole file each time and counts presses only, because the ButtonRelease of the
  // same click would otherwise count it twice.
  int presses() const {
    std::ifstream in(out_);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
      if (line.rfind("ButtonPress", 0) == 0) ++n;
    return n;
  }

 private:
  std::filesystem::path out_;
  std::string pid_;
};

using ClickThrough = ShellTest;

Json changes() { return page("overlay", "return eventsNamed('click-through-changed').map(e => e.payload);"); }

void show_overlay(Harness& h) {
  page("main", "return await invoke('set_overlay_visible', {visible: true});");
  ASSERT_TRUE(wait_until([] { return geometry(xid_of("overlay")).viewable; }));
  (void)h;
}

// A wait that runs out is not a failure here: when the state was already as wanted and no event
// has come yet, the list stays empty and the full second passes. The caller's own checks decide.
void move_and_settle(int x, int y, bool pass) {
  sh("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
  // The watcher looks every 16 ms; the latest change tells the state it applied.
  wait_until(
      [&] {
        Json c = changes();
        return c.is_array() && !c.empty() && c.back() == Json(pass);
      },
      1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
}

TEST_F(ClickThrough, ClicksOutsideTheRegionsReachTheWindowBelow) {
  WindowBelow below(h.root / "below.txt");
  ASSERT_TRUE(below.started());
  show_overlay(h);
  // The first region covers x 100 to 300 and y 100 to 250, edges included. The empty one still
  // holds its own corner, (500, 500). The last one holds no point: x would have to be at least
  // 700.5 and at most 650.5, so 680 misses it.
  Json regions = Json::array({Json{{"x", 100}, {"y", 100}, {"w", 200}, {"h", 150}},
                              Json{{"x", 500}, {"y", 500}, {"w", 0}, {"h", 0}},
                              Json{{"x", 700.5}, {"y", 700}, {"w", -50}, {"h", 50}}});
  EXPECT_EQ(page("overlay", "return await invoke('set_interactive_regions', {regions: " + regions.dump() + "});"),
            Json(nullptr));

  struct Case {
    const char* name;
    int x, y;
    bool pass;  // mouse input passes through the overlay
  } cases[] = {
      {"outside every region", 50, 50, true},
      {"inside the first region", 150, 150, false},
      {"still inside it", 200, 200, false},
      {"on its right and bottom edge", 300, 250, false},
      {"one pixel right of it", 301, 250, true},
      {"on the corner of an empty region", 500, 500, false},
      {"one pixel beside that corner", 501, 500, true},
      {"inside a region of negative width", 680, 720, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    move_and_settle(c.x, c.y, c.pass);
    int below_before = below.presses();
    int overlay_before = page("overlay", "return __clicks.length;").get<int>();
    sh("xdotool click 1");
    if (c.pass) {
      EXPECT_TRUE(wait_until([&] { return below.presses() == below_before + 1; }, 2000))
          << "the click did not pass through";
      EXPECT_EQ(page("overlay", "return __clicks.length;"), Json(overlay_before));
    } else {
      EXPECT_TRUE(
          wait_until([&] { return page("overlay", "return __clicks.length;") == Json(overlay_before + 1); }, 2000))
          << "the overlay page did not get the click";
      EXPECT_EQ(below.presses(), below_before);
    }
  }
  // One event per change, none for moves that change nothing.
  EXPECT_EQ(changes(), Json::parse("[false, true, false, true]"));
}

TEST_F(ClickThrough, RegionsReportedByThePageReplaceTheOldOnes) {
  show_overlay(h);
  move_and_settle(150, 150, true);
  Json before = changes();
  struct Case {
    const char* name;
    const char* regions;
    bool accepted;
    bool pass;  // at (150, 150) afterwards
  } cases[] = {
      {"as objects", "[{\"x\": 100, \"y\": 100, \"w\": 200, \"h\": 150}]", true, false},
      {"empty list", "[]", true, true},
      {"as arrays of four numbers", "[[100, 100, 200, 150.5]]", true, false},
      {"three numbers", "[[0, 0, 10]]", false, false},
      {"a string for a number", "[{\"x\": \"0\", \"y\": 0, \"w\": 10, \"h\": 10}]", false, false},
      {"missing h", "[{\"x\": 0, \"y\": 0, \"w\": 10}]", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json r = page("overlay", std::string("try { return {ok: await invoke('set_interactive_regions', {regions: ") +
                                 c.regions + "})}; } catch (e) { return {error: e}; }");
    EXPECT_EQ(r.contains("error"), !c.accepted) << r;
    if (r.contains("error")) {
      EXPECT_TRUE(r["error"].is_string()) << "a rejection is a plain string: " << r;
    }
    // A refused list leaves the earlier one in force: the last three rows still block at (150,
    // 150) because of the array row before them.
    move_and_settle(150, 150, c.pass);
    EXPECT_EQ(changes().back(), Json(c.pass));
  }
  // Only the three accepted lists flip the state, to false, true and false; the refused ones send
  // nothing.
  EXPECT_EQ(changes().size(), before.size() + 3);
}

}  // namespace
}  // namespace orlu::x11test
