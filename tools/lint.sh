#!/usr/bin/env bash
# Runs the linters: clang-tidy with the checks of .clang-tidy over the host's sources (with the
# build's compile commands, so configure first), and eslint over the pages and the backend.
# Prints what they find and fails when they find anything.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${ORLU_BUILD_DIR:-$root/build}"
jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi
rc=0

(cd "$root/web" && npx --no-install eslint .) || rc=1
(cd "$root/backend" && npx --no-install eslint .) || rc=1

tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14)
if [ -z "$tidy" ] || [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: clang-tidy needs run-clang-tidy and $build/compile_commands.json"
  exit 1
fi
out=$(mktemp)
"$tidy" -p "$build" -j "$jobs" -quiet "$root/src/.*\.cpp\$" >"$out" 2>&1 || rc=1
# Only the findings; the tool's progress and counts of suppressed warnings say nothing.
grep -vE '^(clang-tidy|[0-9]+ warnings? generated|Suppressed [0-9]+ warnings|Use -header-filter)' "$out" | grep -v '^$'
rm -f "$out"

if [ "$rc" -eq 0 ]; then echo "lint: clang-tidy and eslint find nothing"; fi
exit "$rc"
