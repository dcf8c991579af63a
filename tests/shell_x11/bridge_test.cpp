/*
 * Checks the bridge between the web pages and the host by running scripts inside the real pages. A
 * script sends a request with invoke, shellCall or the raw post, and page() carries its answer
 * back to the test. Events are read from the list each page keeps in __events, which the fixture
 * empties before a test, so whole lists can be compared. Window changes are requested by the page
 * and then polled for, because they take effect later.
 */
#include <fstream>

#include "shell_x11/harness.hpp"

namespace orlu::x11test {
namespace {

using Bridge = ShellTest;

TEST_F(Bridge, CommandsAnswerWithTheirResultOrAPlainRejection) {
  struct Case {
    const char* name;
    const char* call;
    Json answer;
  } cases[] = {
      {"a host command", "invoke('ping')", Json{{"ok", "pong"}}},
      {"an answer given later on another thread", "invoke('test_answer_later', {n: 1})",
       Json{{"ok", Json{{"from", "worker"}, {"args", Json{{"n", 1}}}}}}},
      {"an unknown command", "invoke('no_such_command')", Json{{"error", "Command no_such_command not found"}}},
      {"a command dropped without an answer", "invoke('test_no_answer')",
       Json{{"error", "the command ended without an answer"}}},
      {"an argument that cannot be read", "invoke('set_overlay_visible', {visible: 'yes'})", Json{{"error", "string"}}},
      {"a window query", "shellCall('window.is_maximized', {label: 'overlay'})", Json{{"ok", false}}},
      {"an unknown window", "shellCall('window.is_maximized', {label: 'nope'})",
       Json{{"error", "window nope not found"}}},
      {"a shell command no page uses", "shellCall('window.outer_position')",
       Json{{"error", "shell command window.outer_position not allowed"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The wrapper turns a resolved promise into {ok: value} and a rejected one into {error:
    // reason}, so both outcomes come back as ordinary values that can be compared.
    Json r = page("main", std::string("try { return {ok: await ") + c.call + "}; } catch (e) { return {error: e}; }");
    // The answer "string" is a marker and not an expected text: for that row only the type of the
    // error is checked. The other rows must match exactly.
    if (c.answer.contains("error") && c.answer["error"] == Json("string")) {
      ASSERT_TRUE(r.contains("error")) << r;
      EXPECT_TRUE(r["error"].is_string()) << r;
    } else {
      EXPECT_EQ(plain(r), plain(c.answer));
    }
  }
}

TEST_F(Bridge, MalformedMessagesAreAnsweredNotFatal) {
  for (const char* message :
       {"'hello'", "42", "null", "{kind: 'invoke'}", "{cmd: 'ping'}", "{kind: 'other', cmd: 'ping'}",
        "{kind: 'invoke', cmd: 7}", "{kind: 'invoke', cmd: 'set_overlay_visible', args: 5}",
        "{kind: 'shell', cmd: 'event.emit', args: 'x'}", "{kind: 'shell', cmd: 'window.show', args: {label: 3}}"}) {
    SCOPED_TRACE(message);
    // post() hands back the raw reply, so a refusal is seen here as {ok: false, error: text} and
    // not as a rejected promise.
    Json r = page("main", std::string("return await post(") + message + ");");
    EXPECT_EQ(r["ok"], Json(false)) << r;
    EXPECT_TRUE(r["error"].is_string());
  }
  // A valid command after the ten bad messages shows that the bridge still serves this page.
  EXPECT_EQ(page("main", "return await invoke('ping');"), Json("pong"));
}

TEST_F(Bridge, EventsReachEveryWindowOrTheOneNamed) {
  page("main", "await shellCall('event.emit', {event: 'ol://to-all', payload: {n: 1}}); return null;");
  page("main",
       "await shellCall('event.emit_to', {target: 'overlay', event: 'ol://to-overlay', payload: [1, 'ข้อความ']}); "
       "return null;");
  page("overlay",
       "await shellCall('event.emit_to', {target: 'main', event: 'ol://to-main', payload: null}); return null;");
  // From the host, on a thread other than the event loop's.
  ASSERT_TRUE(h.shell.emit("host-event", Json{{"text", "สวัสดี \"quoted\" </script>"}}));
  ASSERT_TRUE(h.shell.emit_to("overlay", "host-to-overlay", Json(true)));
  // Text read from the screen may carry broken UTF-8; it arrives replaced, never fatal.
  ASSERT_TRUE(h.shell.emit_to("main", "broken-text", Json("ok \xff\xfe end")));

  auto names = [](const char* label) { return page(label, "return __events.map(e => e.name);"); };
  // Delivery is asynchronous, so the lists are compared only once both hold four events: two
  // broadcasts and two addressed to that window. An event that also reached the wrong window would
  // make a fifth and break the count.
  EXPECT_TRUE(wait_until([&] { return names("main").size() == 4 && names("overlay").size() == 4; }));
  EXPECT_EQ(names("main"), Json::parse(R"(["ol://to-all", "ol://to-main", "host-event", "broken-text"])"));
  EXPECT_EQ(names("overlay"), Json::parse(R"(["ol://to-all", "ol://to-overlay", "host-event", "host-to-overlay"])"));
  EXPECT_EQ(page("overlay", "return eventsNamed('ol://to-overlay')[0].payload;"), Json::parse(R"([1, "ข้อความ"])"));
  // Each of the two invalid bytes, \xff and \xfe, becomes its own U+FFFD, and the text around them
  // is kept.
  EXPECT_EQ(page("main", "return eventsNamed('broken-text')[0].payload;"), Json("ok \uFFFD\uFFFD end"));
  EXPECT_EQ(plain(page("main", "return eventsNamed('host-event')[0].payload;")),
            plain(Json{{"text", "สวัสดี \"quoted\" </script>"}}));
}

TEST_F(Bridge, BothPagesShareOneLocalStorage) {
  // What one page keeps, the other reads when it next loads.
  struct Case {
    const char* writer;
    const char* reader;
  } cases[] = {{"overlay", "main"}, {"main", "overlay"}};
  // The two rounds write different values, so what the first round left under the key cannot pass
  // for the second round's result.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.writer);
    std::string value = std::string("written by ") + c.writer;
    page(c.writer, "localStorage.setItem('ol:probe', '" + value + "'); return null;");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The timer lets this script return its answer before the reload tears its page down.
    page(c.reader, "setTimeout(() => location.reload(), 0); return null;");
    ASSERT_TRUE(wait_until(
        [&] {
          // Asked through the shell and not through page(), because a script may fail while the
          // page is reloading. Here that only means another try, whereas page() would record a
          // failed test.
          auto r = h.shell.run_page_script(
              c.reader, "return !!window.__orlu_bridge__ && document.readyState === 'complete';", 1000);
          return r && *r == Json(true);
        },
        10000));
    EXPECT_EQ(page(c.reader, "return localStorage.getItem('ol:probe');"), Json(value));
  }
  EXPECT_TRUE(std::filesystem::exists(h.root / "data" / h.config.identifier / "webview"));
}

TEST_F(Bridge, ShellQueriesNoPageMakesAreRefused) {
  for (const char* name : {"app.name", "app.identifier", "window.label", "window.title", "window.is_visible",
                           "window.is_focused", "window.primary_monitor", "window.current_monitor",
                           "window.available_monitors", "window.inner_size", "window.scale_factor"}) {
    SCOPED_TRACE(name);
    Json r = page(
        "main", std::string("try { return {ok: await shellCall('") + name + "')}; } catch (e) { return {error: e}; }");
    EXPECT_EQ(plain(r), plain(Json{{"error", std::string("shell command ") + name + " not allowed"}}));
  }
}

TEST_F(Bridge, MinimizeAndRestoreFromThePage) {
  uint64_t main = xid_of("main");
  page("main", "await shellCall('window.minimize'); return null;");
  EXPECT_TRUE(wait_until([&] { return !geometry(main).viewable; }));
  page("main", "await shellCall('window.unminimize'); return null;");
  EXPECT_TRUE(wait_until([&] { return geometry(main).viewable; }));
  page("main", "await shellCall('window.toggle_maximize'); return null;");
  EXPECT_TRUE(wait_until([&] { return page("main", "return await shellCall('window.is_maximized');") == Json(true); }));
  page("main", "await shellCall('window.toggle_maximize'); return null;");
  EXPECT_TRUE(
      wait_until([&] { return page("main", "return await shellCall('window.is_maximized');") == Json(false); }));
  // The size is awaited on its own, since the maximized flag alone does not show that the window
  // got its 1280 pixel width back.
  EXPECT_TRUE(wait_until([&] { return geometry(main).width == 1280; }));
}

}  // namespace
}  // namespace orlu::x11test
