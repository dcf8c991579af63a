/*
 * Runs scripts inside the live pages to check which content and connections their security policy
 * lets through and which shell commands their messages may reach. A blocked request is judged from
 * more than one side: the page sees a failure, and either a local counting server saw no hit or
 * the page recorded a violation. The command tests post raw messages to the shell and compare both
 * the reply and the file that records opened URLs.
 */
#include <httplib.h>

#include <atomic>
#include <thread>

#include "config/settings.hpp"
#include "shell_x11/harness.hpp"

namespace orlu::x11test {
namespace {

using PagePolicy = ShellTest;

// A server that counts what reaches it.
struct CountingServer {
  // Port 0 takes a free port; a given port that cannot be bound leaves `port` at -1 and starts no
  // thread. Binding happens before the thread starts, so the port is known as soon as the
  // constructor returns.
  CountingServer(int port = 0) {
    server.set_keep_alive_max_count(1);  // stop() need not wait for an idle connection
    server.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      // Lets a page of another origin read the reply. Without it a fetch would fail on the
      // cross-origin check even where the policy permits the connection.
      res.set_header("Access-Control-Allow-Origin", "*");
      res.set_content("reached", "text/plain");
    });
    this->port = port ? (server.bind_to_port("127.0.0.1", port) ? port : -1) : server.bind_to_any_port("127.0.0.1");
    if (this->port > 0) thread = std::thread([this] { server.listen_after_bind(); });
  }
  ~CountingServer() {
    // Stopping makes the listening call return so that the join can finish; the thread uses
    // `server`, so it must end before the members are destroyed.
    server.stop();
    if (thread.joinable()) thread.join();
  }
  httplib::Server server;
  std::thread thread;
  int port = -1;
  std::atomic<int> hits{0};
};

// Returns the blocked addresses the main page has recorded for one directive. The name is pasted
// into a quoted script string, so it must not contain a quote.
Json violations(const std::string& directive) {
  return page("main", "return __violations.filter(v => v.directive === '" + directive + "').map(v => v.uri);");
}

TEST_F(PagePolicy, InlineScriptsAreBlockedInlineStylesApply) {
  EXPECT_EQ(page("main", "return window.__inlineRan === undefined;"), Json(true));
  EXPECT_EQ(page("main", "return getComputedStyle(document.getElementById('styled')).color;"), Json("rgb(1, 2, 3)"));
  // Scripts from the pages' own origin do run.
  EXPECT_EQ(page("main", "return typeof window.invoke;"), Json("function"));
  EXPECT_EQ(page("main", "try { eval('1'); return 'ran'; } catch (e) { return e.name; }"), Json("EvalError"));
}

TEST_F(PagePolicy, EveryResponseCarriesThePolicy) {
  Json r = page("main",
                "const r = await fetch('/index.html'); return {status: r.status, csp: "
                "r.headers.get('content-security-policy'), type: r.headers.get('content-type')};");
  EXPECT_EQ(r["status"], Json(200));
  EXPECT_EQ(r["csp"], Json(h.config.csp));
  EXPECT_EQ(r["type"], Json("text/html; charset=utf-8"));
  EXPECT_EQ(page("main", "return (await fetch('/no-such-file.js')).status;"), Json(404));
  // Differs from the page fetched above only in case, so paths are matched case-sensitively.
  EXPECT_EQ(page("main", "return (await fetch('/INDEX.html')).status;"), Json(404));
}

TEST_F(PagePolicy, NetworkOutsideConnectSrcIsBlocked) {
  CountingServer server;
  ASSERT_GT(server.port, 0);
  std::string origin = "127.0.0.1:" + std::to_string(server.port);
  Json fetched = page(
      "main", "try { await fetch('http://" + origin + "/probe'); return 'loaded'; } catch (e) { return 'failed'; }");
  EXPECT_EQ(fetched, Json("failed"));
  Json socket = page("main", "return await new Promise(done => { try { const ws = new WebSocket('ws://" + origin +
                                 "/'); ws.onopen = () => done('open'); ws.onerror = () => done('failed'); } catch (e) "
                                 "{ done('failed'); } });");
  EXPECT_EQ(socket, Json("failed"));
  // A failed fetch alone could also come from a broken connection; zero hits on a listening server
  // shows the request was stopped before it was sent.
  EXPECT_EQ(server.hits.load(), 0) << "the request left the page";
  EXPECT_FALSE(violations("connect-src").empty());
}

TEST_F(PagePolicy, TheBackendIsReachable) {
  std::string url = config::backend_settings().url;
  auto colon = url.rfind(':');
  if (url.rfind("http://127.0.0.1:", 0) != 0 || colon == std::string::npos)
    GTEST_SKIP() << "this build's backend is not a local address: " << url;
  CountingServer server(std::stoi(url.substr(colon + 1)));
  if (server.port < 0) GTEST_SKIP() << "the backend's port is in use by another program";
  EXPECT_EQ(page("main", "return await (await fetch('" + url + "/rest/v1/probe')).text();"), Json("reached"));
  EXPECT_EQ(server.hits.load(), 1);
}

TEST_F(PagePolicy, DataImagesLoadRemoteImagesDoNot) {
  const std::string png =
      "data:image/"
      "png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
  auto load = [](const std::string& src) {
    return page("main",
                "return await new Promise(done => { const i = new Image(); i.onload = () => done('loaded'); "
                "i.onerror = () => done('failed'); i.src = '" +
                    src + "'; });");
  };
  EXPECT_EQ(load(png), Json("loaded"));
  EXPECT_EQ(load("https://example.com/remote.png"), Json("failed"));
  // An exact comparison: the remote image is the one entry, so the data image caused no violation.
  EXPECT_EQ(violations("img-src"), Json::array({"https://example.com/remote.png"}));
}

// Looks for the bridge object inside the frame after 1.5 seconds. Both a missing object and an
// access error count as not loaded.
TEST_F(PagePolicy, PagesCannotBeFramed) {
  Json framed = page("main", R"(
    const f = document.createElement('iframe');
    f.src = '/overlay.html';
    document.body.appendChild(f);
    await new Promise(r => setTimeout(r, 1500));
    let loaded;
    try { loaded = !!f.contentWindow.__orlu_bridge__; } catch (e) { loaded = false; }
    f.remove();
    return loaded;)");
  EXPECT_EQ(framed, Json(false));
}

TEST_F(PagePolicy, ShellCommandsOutsideTheGrantsAreRefused) {
  for (const char* cmd :
       {"dialog.message", "dialog.ask", "dialog.open", "global_shortcut.register", "global_shortcut.unregister_all",
        "updater.check", "updater.download_and_install", "opener.open_path", "window.create", "window.set_size",
        "window.set_position", "window.set_ignore_cursor_events"}) {
    SCOPED_TRACE(cmd);
    for (const char* label : {"main", "overlay"}) {
      Json r =
          page(label, std::string("return await post({kind: 'shell', cmd: '") + cmd + "', args: {path: '/etc'}});");
      // The whole reply is compared, so a command that was let through and then failed for another
      // reason, such as a bad argument, would not pass as refused.
      EXPECT_EQ(plain(r), plain(Json{{"ok", false}, {"error", std::string("shell command ") + cmd + " not allowed"}}))
          << label;
    }
  }
  // The path sent along was not opened either, whatever the replies said.
  EXPECT_FALSE(std::filesystem::exists(h.opened_file()));
}

TEST_F(PagePolicy, TheOpenerOpensOnlyItsUrlScopes) {
  struct Case {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://example.com/help", true},
      {"mailto:someone@example.com", true},
      {"ms-settings:regionlanguage-adddisplaylanguage", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--help", false},
  };
  // Collects the accepted URLs in the order they are sent; the recorded file must match it line
  // for line, with nothing from the refused ones.
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Json r = page("overlay", std::string("return await post({kind: 'shell', cmd: 'opener.open_url', args: {url: '") +
                                 c.url + "'}});");
    EXPECT_EQ(r["ok"], Json(c.opened)) << r;
    if (c.opened) expected.push_back(c.url);
  }
  auto opened = [&] {
    std::ifstream in(h.opened_file());
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  };
  // The reply can arrive before the handler has written its line, so the count is polled before
  // the contents are compared.
  EXPECT_TRUE(wait_until([&] { return opened().size() == expected.size(); }));
  EXPECT_EQ(opened(), expected);
  std::filesystem::remove(h.opened_file());
}

}  // namespace
}  // namespace orlu::x11test
