#!/usr/bin/env bash
# Sets up a fresh machine, builds, starts the local stand-in backend and runs ORLU.
# Without a display it starts a virtual one (the first free number from :77 down) and says how
# to look at it.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh" || exit 1
# The program alone: the tests are built by the test script.
"$root/scripts/build.sh" orlu || exit 1

# shellcheck source=desktop.sh
source "$root/scripts/desktop.sh"
backend_pid=""
orlu_pid=""
cleanup() {
  if [ -n "$orlu_pid" ]; then kill "$orlu_pid" 2>/dev/null; wait "$orlu_pid" 2>/dev/null; fi
  if [ -n "$backend_pid" ]; then kill "$backend_pid" 2>/dev/null; wait "$backend_pid" 2>/dev/null; fi
  stop_desktop
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${DISPLAY:-}" ]; then
  display=$(free_display 77) || exit 1
  start_desktop "$display" || exit 1
  echo "run: no display found; ORLU runs on the virtual display :$display."
  echo "run: to see it: DISPLAY=:$display import -window root /tmp/orlu-screen.png (then open the PNG)"
fi

port=54321
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "run: a backend already listens on 127.0.0.1:$port; using it"
elif [ -f backend/package.json ]; then
  data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
  mkdir -p "$data_home/orlu-backend"
  node backend/local/server.mjs --port "$port" --data "$data_home/orlu-backend" \
    --mailbox "$data_home/orlu-backend/mailbox.txt" &
  backend_pid=$!
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "run: local backend on http://127.0.0.1:$port (sign-up codes in $data_home/orlu-backend/mailbox.txt)"
fi

# Waited for in the background, so that a stop (Ctrl-C, or a TERM from a script) ends the
# program, the backend and the display at once rather than after the program quits.
"$root/build/src/orlu" &
orlu_pid=$!
wait "$orlu_pid"
status=$?
orlu_pid=""
exit "$status"
