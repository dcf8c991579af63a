#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test: host unit tests, host
# tests on a virtual display, the formatters' check and the linters, page tests (unit and
# browser), backend tests and the end-to-end run. Prints one closing line "N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Set-up and build reach the package registries; the tests then run on a loopback of their
# own, so that the program's built-in backend port and the test servers collide with nothing
# else on the machine (scripts/run.sh beside it, another checkout's run).
if [ -z "${ORLU_TEST_STAGE:-}" ]; then
  "$root/scripts/setup.sh" || exit 1
  "$root/scripts/build.sh" || exit 1
  export ORLU_TEST_STAGE=tests
  exec "$root/scripts/private-net.sh" "$root/scripts/test.sh" "$@"
fi

export ORLU_ARTIFACT_DIR="${ORLU_ARTIFACT_DIR:-$root/build/artifacts}"
mkdir -p "$ORLU_ARTIFACT_DIR"
export ORLU_DESKTOP_LOG_DIR="$ORLU_ARTIFACT_DIR"

# shellcheck source=desktop.sh
source "$root/scripts/desktop.sh"
# A display of its own and a session bus of its own: the tests' windows, grabs and tray items
# stay off the developer's desktop. ORLU_TEST_DISPLAY moves where the search for a free
# display number starts.
unset DBUS_SESSION_BUS_ADDRESS
display=$(free_display "${ORLU_TEST_DISPLAY:-99}") || exit 1
start_desktop "$display" || exit 1
trap stop_desktop EXIT

passed=0
failed=0
status=0

# ctest prints "NN% tests passed, F tests failed out of T".
count_ctest() {
  local out="$1" line total fails
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -n 1)
  if [ -z "$line" ]; then return; fi
  fails=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + total - fails))
  failed=$((failed + fails))
}

# Our npm scripts print "N passed, N failed" as their last such line.
count_plain() {
  local out="$1" line
  line=$(grep -E '^[A-Za-z]*:? ?[0-9]+ passed, [0-9]+ failed' "$out" | tail -n 1)
  if [ -z "$line" ]; then return; fi
  passed=$((passed + $(sed -E 's/^[^0-9]*([0-9]+) passed.*/\1/' <<<"$line")))
  failed=$((failed + $(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$line")))
}

# The fuzz benchmark built with AddressSanitizer and UndefinedBehaviorSanitizer, for a short
# run: only its own target, in a folder of its own. Workers end with _exit, so leaks are not
# looked for; any other report ends the worker, which the benchmark counts as a crash, and
# the reports are kept in files because the workers' output is discarded.
fuzz_sanitized() {
  local dir="$root/build-sanitize" reports="$ORLU_ARTIFACT_DIR/sanitizer"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORLU_SANITIZE=ON -DORLU_WITH_GUI=OFF \
    -DORLU_BUILD_PAGES=OFF >/dev/null || return 1
  cmake --build "$dir" -j "$(nproc)" --target bench_fuzz || return 1
  rm -rf "$reports" && mkdir -p "$reports"
  local rc=0
  ASAN_OPTIONS="detect_leaks=0:log_path=$reports/asan" UBSAN_OPTIONS="print_stacktrace=1:log_path=$reports/ubsan" \
    "$dir/bench/bench_fuzz" --calls 5000 || rc=1
  if compgen -G "$reports/*" >/dev/null; then
    cat "$reports"/*
    rc=1
  fi
  return "$rc"
}

run_step() {
  local name="$1" kind="$2"
  shift 2
  local out="$ORLU_ARTIFACT_DIR/$name.out"
  echo "=== $name"
  "$@" 2>&1 | tee "$out"
  local rc=${PIPESTATUS[0]}
  case "$kind" in
    ctest) count_ctest "$out" ;;
    plain) count_plain "$out" ;;
    # A step that is one check: it passes when it ends well.
    *) if [ "$rc" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi ;;
  esac
  if [ "$rc" -ne 0 ]; then
    echo "=== $name failed (exit $rc)"
    status=1
  fi
}

run_step host-unit ctest ctest --test-dir build -L unit -j "$(nproc)" --output-on-failure --timeout 300
run_step host-x11 ctest ctest --test-dir build -L x11 --output-on-failure --timeout 300
run_step format single "$root/tools/format.sh" --check
run_step lint single "$root/tools/lint.sh"
run_step fuzz-sanitized single fuzz_sanitized
# The decoding of image files under libFuzzer, sanitized, for a short run; the corpus it grows
# is kept in build-fuzz/ for the next run.
run_step fuzz-decode single "$root/bench/fuzz_decode/run.sh" 45
run_step web-layering single node tools/check_web_layers.mjs web
if [ -f web/package.json ] && grep -q '"test"' web/package.json; then
  run_step pages plain npm --prefix web test --silent
fi
if [ -f web/package.json ] && grep -q '"test:browser"' web/package.json; then
  run_step pages-browser plain npm --prefix web run test:browser --silent
fi
if [ -f backend/package.json ]; then
  run_step backend plain npm --prefix backend test --silent
fi
if ctest --test-dir build -N -L e2e 2>/dev/null | grep -q 'Total Tests: [1-9]'; then
  run_step e2e ctest ctest --test-dir build -L e2e --output-on-failure --timeout 900
fi

echo
echo "$passed passed, $failed failed"
if [ "$failed" -ne 0 ]; then status=1; fi
exit "$status"
