/*
 * Clicks links in the main page with the real pointer and compares the URLs recorded in the
 * harness's opened file with those the opener rule lets through. It then answers message dialogs
 * from the keyboard and checks that the callback runs once with the right answer while the pages
 * are still served. Both tests work through a table of cases in one running shell, so each case
 * has to leave the state the next one expects.
 */
#include <fstream>

#include "shell_x11/harness.hpp"

namespace orlu::x11test {
namespace {

using Links = ShellTest;
using Dialogs = ShellTest;

// Returns one entry per line, in the order of opening. A file that does not exist gives an empty
// list, which is what the cases that open nothing compare with before the first link is opened.
std::vector<std::string> opened(const Harness& h) {
  std::ifstream in(h.opened_file());
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST_F(Links, LinkClicksOpenInTheSystemHandlerByTheOpenerRule) {
  uint64_t main = xid_of("main");
  Geometry g = geometry(main);
  struct Case {
    const char* name;
    const char* link;
    const char* keys;    // held during the click
    const char* opened;  // nullptr: nothing is opened
  } cases[] = {
      {"new-tab https link", "blank", "", "https://example.com/blank"},
      {"new-tab mailto link", "mail", "", "mailto:someone@example.com"},
      {"ctrl-click on a plain link", "plain", "ctrl", "https://example.com/plain"},
      {"shift-click on a plain link", "plain", "shift", "https://example.com/plain"},
      {"plain click on a plain link", "plain", "", nullptr},
      {"alt held", "blank", "alt", nullptr},
      {"new-tab file link", "file", "", nullptr},
      {"a click the page cancelled", "cancelled", "", nullptr},
  };
  // A record left from before would shift each comparison below, since `expected` grows across the
  // cases and is compared with the whole file.
  std::filesystem::remove(h.opened_file());
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json box = page("main", std::string("const r = document.getElementById('") + c.link +
                                "').getBoundingClientRect(); return [r.left + 20, r.top + 20];");
    // The page gives a point 20 pixels inside the link's corner, relative to its viewport, and the
    // window's position turns it into a screen point. With the window at 100,50 and the link at
    // 10,200 the click lands at 130,270.
    int x = g.x + box[0].get<int>(), y = g.y + box[1].get<int>();
    sh("xdotool windowactivate --sync " + std::to_string(main));
    std::string click = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1";
    if (*c.keys)
      click += std::string(" keydown ") + c.keys + " click 1 keyup " + c.keys;
    else
      click += " click 1";
    sh(click);
    if (c.opened) expected.push_back(c.opened);
    if (c.opened) {
      EXPECT_TRUE(wait_until([&] { return opened(h).size() == expected.size(); }, 3000));
    } else {
      // There is no event to wait for when nothing opens, so a wrong opening gets half a second to
      // appear in the file.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(opened(h), expected);
    // Whatever the click, the window keeps showing its page.
    EXPECT_EQ(page("main", "return location.href;"), Json("orlu://app/index.html"));
  }
  std::filesystem::remove(h.opened_file());
}

TEST_F(Dialogs, TheAnswerComesOnceWithoutBlockingTheLoop) {
  struct Case {
    const char* keys;
    shell::DialogAnswer answer;
  } cases[] = {{"Return", shell::DialogAnswer::Accept}, {"Escape", shell::DialogAnswer::Closed}};
  ASSERT_TRUE(h.shell.register_dialog_service());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    std::atomic<int> calls{0};
    std::atomic<int> got{-1};
    std::atomic<bool> on_loop{true};
    h.shell.show_message_dialog({"ORLU test dialog", "An update is ready.", "Install", "Later"},
                                [&](shell::DialogAnswer a) {
                                  got = static_cast<int>(a);
                                  on_loop = false;
                                  // Counted last, so once the test sees a call, `got` already
                                  // holds its answer.
                                  ++calls;
                                });
    std::string id;
    ASSERT_TRUE(wait_until([&] {
      id = sh("xdotool search --onlyvisible --name '^ORLU test dialog$' | head -1");
      return !id.empty();
    }));
    // The loop keeps serving the pages while the dialog is open.
    EXPECT_EQ(page("main", "return await invoke('ping');"), Json("pong"));
    // Drops the newline that ends the command's output; left in, it would split the next shell
    // command in two.
    id.pop_back();
    sh("xdotool windowactivate --sync " + id + " key " + c.keys);
    ASSERT_TRUE(wait_until([&] { return calls.load() > 0; }));
    // Leaves time for a second, unwanted call before the count is compared with 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(got.load(), static_cast<int>(c.answer));
    // The next case searches for the same title, so this dialog has to be gone first or its window
    // could be found instead.
    EXPECT_TRUE(wait_until([&] { return sh("xdotool search --onlyvisible --name '^ORLU test dialog$'").empty(); }));
  }
}

}  // namespace
}  // namespace orlu::x11test
