#!/usr/bin/python3
"""Loads the built overlay page in WebKitGTK (the engine of the program's windows) under the
host's security policy, with a stand-in host behind the same bridge, marks a region, sends
F9 and writes what the page sent and every error it raised to a JSON file.

usage: overlay_check.py DIST_DIR OUT_JSON POLICY
"""
import functools
import http.server
import json
import os
import sys
import threading

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
gi.require_version("JavaScriptCore", "4.1")
from gi.repository import GLib, Gtk, JavaScriptCore, WebKit2  # noqa: E402

DIST, OUT, POLICY = sys.argv[1], sys.argv[2], sys.argv[3]

calls = []
errors = []
events_to_page = []

REPLIES = {
    "ocr_available_languages": ["ja", "en-US"],
    "os_info": {"build": 0, "is_windows_11": False},
    "set_interactive_regions": None,
    "remember_target": {"found": True, "state": "found"},
    "ocr_screen_region_frac": {"text": "", "lines": 0, "lang": "ja", "line_boxes": []},
    "start_realtime": None,
    "stop_realtime": None,
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".js": "text/javascript", ".woff2": "font/woff2"}

    def end_headers(self):
        self.send_header("Content-Security-Policy", POLICY)
        super().end_headers()

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=DIST))
threading.Thread(target=server.serve_forever, daemon=True).start()
url = f"http://127.0.0.1:{server.server_address[1]}/overlay.html"

manager = WebKit2.UserContentManager()
manager.add_script(
    WebKit2.UserScript.new(
        'window.__ORLU_WINDOW__ = "overlay";'
        "const probe = (kind, text) => window.webkit.messageHandlers.probe.postMessage(kind + ': ' + text);"
        "document.addEventListener('securitypolicyviolation', (e) => probe('policy', e.violatedDirective + ' ' + e.blockedURI));"
        "window.addEventListener('error', (e) => probe('error', e.message));"
        "window.addEventListener('unhandledrejection', (e) => probe('rejection', String(e.reason)));"
        "for (const level of ['error', 'warn']) { const f = console[level].bind(console);"
        "  console[level] = (...a) => { probe('console.' + level, a.map(String).join(' ')); f(...a); }; }",
        WebKit2.UserContentInjectedFrames.TOP_FRAME,
        WebKit2.UserScriptInjectionTime.START,
        None,
        None,
    )
)
manager.register_script_message_handler("probe")
manager.connect("script-message-received::probe", lambda _m, result: errors.append(result.get_js_value().to_string()))
manager.register_script_message_handler_with_reply("orlu", None)

view = WebKit2.WebView.new_with_user_content_manager(manager)


def run(script):
    def done(v, result):
        try:
            v.evaluate_javascript_finish(result)
        except GLib.Error as e:
            errors.append(f"scenario: {e.message}")

    view.evaluate_javascript(script, -1, None, None, None, done)


def dispatch(event, payload=None):
    events_to_page.append(event)
    run(f"window.__orlu_bridge__ && window.__orlu_bridge__.dispatch({json.dumps(event)}, {json.dumps(payload)})")


def answer(message):
    kind, cmd, args = message.get("kind"), message.get("cmd"), message.get("args") or {}
    calls.append({"kind": kind, "cmd": cmd, "args": args})
    if kind == "invoke":
        if cmd in REPLIES:
            return {"ok": True, "value": REPLIES[cmd]}
        return {"ok": False, "error": f"Command {cmd} not found"}
    if cmd == "event.emit":
        GLib.idle_add(lambda: dispatch(args.get("event"), args.get("payload")) and False)
        return {"ok": True, "value": None}
    if cmd == "event.emit_to":
        return {"ok": True, "value": None}
    if cmd == "app.version":
        return {"ok": True, "value": "0.0.0"}
    if cmd.startswith("window."):
        return {"ok": True, "value": False if cmd.startswith("window.is_") else None}
    return {"ok": False, "error": f"shell command {cmd} not allowed"}


def on_call(_manager, value, reply):
    envelope = answer(json.loads(value.to_json(0)))
    reply.return_value(JavaScriptCore.Value.new_from_json(value.get_context(), json.dumps(envelope)))
    return True


manager.connect("script-message-with-reply-received::orlu", on_call)

window = Gtk.Window()
window.set_default_size(1280, 720)
window.add(view)
window.show_all()

SCENARIO = """
void (async () => {
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  const button = [...document.querySelectorAll('button')].find((b) => b.textContent.includes('เลือกพื้นที่'));
  button.click();
  await wait(200);
  const layer = document.querySelector('[data-testid="selection-layer"]');
  const fire = (type, x, y) => layer.dispatchEvent(new MouseEvent(type, { bubbles: true, clientX: x, clientY: y, button: 0 }));
  fire('mousedown', 128, 72);
  fire('mousemove', 400, 200);
  fire('mouseup', 640, 360);
})();
"""


def called(cmd):
    return any(c.get("cmd") == cmd for c in calls)


# On a busy machine the page may take longer than one step to act: each step after the
# first waits (up to about 20 s) for what the one before it should have caused.
def step(n, waited=0):
    if n == 1 and not called("remember_target") and waited < 20:
        GLib.timeout_add(1000, step, n, waited + 1)
        return False
    if n == 2 and not called("ocr_screen_region_frac") and waited < 20:
        GLib.timeout_add(1000, step, n, waited + 1)
        return False
    if n == 0:
        dispatch("ol://auth-token", {"token": "jwt"})
        run(SCENARIO)
    elif n == 1:
        dispatch("translate-region")
    else:
        finish()
        return False
    GLib.timeout_add(1200, step, n + 1)
    return False


def finish():
    with open(OUT, "w", encoding="utf-8") as f:
        json.dump({"calls": calls, "errors": errors, "events": events_to_page}, f, ensure_ascii=False)
    Gtk.main_quit()


def on_load(_view, event):
    if event == WebKit2.LoadEvent.FINISHED:
        GLib.timeout_add(1500, step, 0)


def on_failed(_view, _event, uri, error):
    errors.append(f"load: {uri} {error.message}")
    finish()
    return True


view.connect("load-changed", on_load)
view.connect("load-failed", on_failed)
GLib.timeout_add_seconds(75, lambda: (errors.append("timed out"), finish()) and False)
view.load_uri(url)
Gtk.main()
server.shutdown()
