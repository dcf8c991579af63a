# Sourced by the run and test scripts: a virtual X display with a window manager and a
# compositor (transparent windows need one), and a session bus for the tray.
# start_desktop DISPLAY_NUMBER  -> exports DISPLAY; stop_desktop ends what it started.
# free_display FIRST             -> prints the first display number from FIRST downwards that no
#                                   live X server holds (a developer's session or another run).

_orlu_desktop_pids=()

free_display() {
  local n pid
  for ((n = $1; n > $1 - 40 && n >= 0; n--)); do
    if [ ! -e "/tmp/.X${n}-lock" ]; then echo "$n"; return 0; fi
    pid=$(tr -d ' \n' <"/tmp/.X${n}-lock" 2>/dev/null)
    # A lock file whose server is gone is stale; start_desktop clears it.
    if [ -z "$pid" ] || [ ! -d "/proc/$pid" ]; then echo "$n"; return 0; fi
  done
  echo "desktop: no free display number from :$1 down" >&2
  return 1
}

start_desktop() {
  local num="$1"
  local log_dir="${ORLU_DESKTOP_LOG_DIR:-/tmp}"
  rm -f "/tmp/.X${num}-lock" "/tmp/.X11-unix/X${num}"
  Xvfb ":${num}" -screen 0 1920x1080x24 -nolisten tcp >"$log_dir/xvfb-${num}.log" 2>&1 &
  _orlu_desktop_pids+=($!)
  export DISPLAY=":${num}"
  for _ in $(seq 1 100); do
    if xdpyinfo >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "desktop: Xvfb on :${num} did not start" >&2
    return 1
  fi
  if command -v dbus-launch >/dev/null 2>&1 && [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    eval "$(dbus-launch --sh-syntax)"
    _orlu_desktop_pids+=("$DBUS_SESSION_BUS_PID")
  fi
  openbox >"$log_dir/openbox-${num}.log" 2>&1 &
  _orlu_desktop_pids+=($!)
  xcompmgr >"$log_dir/xcompmgr-${num}.log" 2>&1 &
  _orlu_desktop_pids+=($!)
  # Wait until the window manager has claimed the screen.
  for _ in $(seq 1 50); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
    sleep 0.1
  done
}

stop_desktop() {
  local pid
  for pid in "${_orlu_desktop_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${_orlu_desktop_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  _orlu_desktop_pids=()
}
