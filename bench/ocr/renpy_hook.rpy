# Added to a copy of a Ren'Py game by the benchmarks that play it (renpy_frames.mjs,
# realtime_renpy.mjs): the game starts at once in the language of ORLU_RENPY_LANGUAGE and
# takes the first choice of every menu. Each stage of each line (show, show_done, slow_done, end) is
# appended to ORLU_RENPY_LOG as {"event", "t" (wall clock, ms), "n", "cps", "who", "what",
# "shown_who", "shown_what"}.
# By default a line is shown whole and waits for a click (or key), which the driver gives once
# it has captured the window. With ORLU_RENPY_CPS (a list such as "20,40") the text is typed
# at each speed in turn for ORLU_RENPY_LINES lines, and with ORLU_RENPY_HOLD the game goes on
# by itself that many seconds after a line is fully shown; "finished" is logged after the
# last speed's lines. With ORLU_RENPY_GO the first line stays until that file exists.
python early:
    import ast as _orlu_ast
    import renpy.sl2.slast as _orlu_slast

    def _orlu_compile_expr(loc, node):
        flags = renpy.python.py3_compile_flags if loc[0] in renpy.python.py3_files else renpy.python.new_compile_flags
        expr = _orlu_ast.Expression(body=node)
        _orlu_ast.fix_missing_locations(expr)
        for n in _orlu_ast.walk(expr):
            if getattr(n, "lineno", None) is None:
                continue
            if getattr(n, "end_lineno", None) is None or n.end_lineno < n.lineno:
                n.end_lineno = n.lineno
            if n.end_lineno == n.lineno and (getattr(n, "end_col_offset", None) is None or n.end_col_offset < n.col_offset):
                n.end_col_offset = n.col_offset
        return compile(expr, loc[0], "eval", flags, 1)

    _orlu_slast.compile_expr = _orlu_compile_expr

init 1000 python:
    import json, os, time
    config.language = os.environ.get("ORLU_RENPY_LANGUAGE") or None
    config.rollback_enabled = False
    config.save_on_mobile_background = False
    _orlu_speeds = [int(c) for c in os.environ.get("ORLU_RENPY_CPS", "0").split(",") if c.strip()]
    _orlu_lines = int(os.environ.get("ORLU_RENPY_LINES", "0") or 0)
    _orlu_hold = float(os.environ.get("ORLU_RENPY_HOLD", "0") or 0)
    _orlu_go = os.environ.get("ORLU_RENPY_GO")
    if _orlu_hold:
        # A wait that does not grow with the line's length: the typing time is added by the
        # engine itself.
        config.afm_characters = 1000000
        config.afm_bonus = int(_orlu_hold * 1000000)

    # Preferences are loaded after init, so they are set when the game starts.
    def _orlu_preferences():
        _preferences.text_cps = _orlu_speeds[0]
        _preferences.transitions = 0
        _preferences.physical_size = (1280, 720)
        _preferences.fullscreen = False
        if _orlu_hold:
            _preferences.afm_time = 1
            _preferences.afm_enable = True
    _orlu_log = os.environ["ORLU_RENPY_LOG"]
    _orlu_count = [0]

    def _orlu_write(line):
        line["t"] = time.time() * 1000.0
        with open(_orlu_log, "a", encoding="utf-8") as f:
            f.write(json.dumps(line, ensure_ascii=False) + "\n")

    def _orlu_callback(event, interact=True, **kwargs):
        if not interact or event not in ("show", "show_done", "slow_done", "end"):
            return
        if event == "show":
            _orlu_count[0] += 1
        n = _orlu_count[0]
        who = store._last_say_who
        character = getattr(store, who, None) if isinstance(who, str) else who
        name = getattr(character, "name", None) if character is not None else None
        what = store._last_say_what or ""
        _orlu_write({"event": event, "n": n, "cps": _preferences.text_cps, "who": name, "what": what,
                     "shown_who": renpy.substitute(name) if name else None, "shown_what": renpy.substitute(what)})
        played = n - _orlu_first[0]
        if event == "end" and _orlu_lines and played > 0 and played % _orlu_lines == 0:
            step = played // _orlu_lines
            if step < len(_orlu_speeds):
                _preferences.text_cps = _orlu_speeds[step]
            elif step == len(_orlu_speeds):
                _orlu_write({"event": "finished"})

    config.all_character_callbacks.append(_orlu_callback)

    # The first line waits until the go file is there; the lines played are those after it.
    _orlu_first = [0]
    _orlu_going = [not _orlu_go]

    def _orlu_may_go():
        if not _orlu_going[0] and os.path.exists(_orlu_go):
            _orlu_going[0] = True
            _orlu_first[0] = _orlu_count[0]
            _orlu_write({"event": "go", "n": _orlu_count[0]})
        return _orlu_going[0]

    config.afm_callback = _orlu_may_go

label splashscreen:
    $ _orlu_preferences()
    return

label main_menu:
    return

init offset = 1000

# The first choice of every menu, so that every play takes the same way through the story.
screen choice(items):
    style_prefix "choice"
    timer 0.5 action items[0].action
    vbox:
        for i in items:
            textbutton i.caption action i.action
