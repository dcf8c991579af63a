#!/usr/bin/env bash
# Medians of the screen-reading benchmarks, and how much faster in-process recognition is
# than starting the tesseract command line for each picture.
# Usage: bench/screen.sh [BUILD_DIR]   (default: build). Starts a display when DISPLAY is unset.
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/desktop.sh
source "$here/../scripts/desktop.sh"
trap stop_desktop EXIT
trap 'exit 130' INT TERM
if [ -z "${DISPLAY:-}" ]; then
  start_desktop "$(free_display 93)"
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
