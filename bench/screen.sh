#!/bin/sh
# Medians of the screen-reading benchmarks, and how much faster in-process recognition is
# than starting the tesseract command line for each picture.
# Usage: bench/screen.sh [BUILD_DIR]   (default: build). Starts a display when DISPLAY is unset.
set -eu
build=${1:-build}
started=""
cleanup() { [ -n "$started" ] && kill $started 2>/dev/null || true; }
trap cleanup EXIT INT TERM
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :93 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  started="$!"
  export DISPLAY=:93
  sleep 1
  openbox >/dev/null 2>&1 &
  started="$started $!"
  xcompmgr >/dev/null 2>&1 &
  started="$started $!"
  sleep 1
fi
args="--benchmark_repetitions=5 --benchmark_report_aggregates_only=true"
out=$("$build/bench/bench_screen" $args 2>/dev/null; "$build/bench/bench_screen_x11" $args 2>/dev/null | grep -v '^\[')
printf '%s\n' "$out" | grep -E '^Benchmark|_median'
printf '%s\n' "$out" | awk '
  /BM_Recognize_InProcess\/0\/.*_median/   { inproc["en"] = $2 }
  /BM_Recognize_InProcess\/1\/.*_median/   { inproc["ja"] = $2 }
  /BM_Recognize_CommandLine\/0\/.*_median/ { cli["en"] = $2 }
  /BM_Recognize_CommandLine\/1\/.*_median/ { cli["ja"] = $2 }
  END {
    for (l in inproc) if (inproc[l] > 0 && (l in cli))
      printf "recognition %s: command line / in-process = %.1f\n", l, cli[l] / inproc[l]
  }'
