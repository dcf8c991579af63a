#!/usr/bin/env bash
# Configures and builds the host (and, through CMake, the pages) into build/.
#   build.sh [TARGET...]   only the named targets (and what they need); all without one
# ORLU_BUILD_JOBS caps the parallel jobs (all cores without it) on a machine others share.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${ORLU_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ORLU_CMAKE_ARGS:-} >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" -j "${ORLU_BUILD_JOBS:-$(nproc)}" --target "$@"
else
  cmake --build "$build" -j "${ORLU_BUILD_JOBS:-$(nproc)}"
fi
