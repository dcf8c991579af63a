# Added to a copy of a Ren'Py game by renpy_frames.mjs: the game starts at once in the
# language of ORLU_RENPY_LANGUAGE, shows each line's text whole, picks menu choices by
# itself, and after each line is on screen appends {"who", "what"} to ORLU_RENPY_LOG, then
# waits for a click (or key), which the driver gives once it has captured the window.
# This Ren'Py builds some screen expressions with end positions before their starts, which
# newer Python 3.11 releases refuse to compile; the ends are moved up to the starts.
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
    import json, os
    config.language = os.environ.get("ORLU_RENPY_LANGUAGE") or None
    config.auto_choice_delay = 0.5
    config.rollback_enabled = False
    config.save_on_mobile_background = False
    _preferences.text_cps = 0
    _preferences.transitions = 0
    _preferences.physical_size = (1280, 720)
    _preferences.fullscreen = False
    _orlu_log = os.environ["ORLU_RENPY_LOG"]

    def _orlu_callback(event, interact=True, **kwargs):
        if event != "show_done" or not interact:
            return
        who = store._last_say_who
        character = getattr(store, who, None) if isinstance(who, str) else who
        name = getattr(character, "name", None) if character is not None else None
        what = store._last_say_what or ""
        line = {"who": name, "what": what,
                "shown_who": renpy.substitute(name) if name else None, "shown_what": renpy.substitute(what)}
        with open(_orlu_log, "a", encoding="utf-8") as f:
            f.write(json.dumps(line, ensure_ascii=False) + "\n")

    config.all_character_callbacks.append(_orlu_callback)

label main_menu:
    return
