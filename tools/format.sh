#!/usr/bin/env bash
# Applies the formatters: clang-format to the host, its tests and benchmarks, prettier to the
# pages and the backend. With --check it changes nothing and lists every file they would
# change, leaving out those named in tools/format-pending.txt (files written before the
# formatters were brought in, until they are formatted once); it fails when it lists any.
#
#   tools/format.sh            format everything (and empty the pending list)
#   tools/format.sh --check    what the test script runs
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
pending="$root/tools/format-pending.txt"

# Generated files are left as their generators write them.
host_files() {
  git ls-files -co --exclude-standard 'src/*.cpp' 'src/*.hpp' 'src/*.h' 'tests/*.cpp' 'tests/*.hpp' \
    'bench/*.cpp' 'bench/*.hpp' 'bench/*.c' 'tools/*.cpp' | grep -v '^src/config/wire\.hpp$'
}

if [ "${1:-}" != "--check" ]; then
  host_files | xargs -r clang-format -i
  (cd web && npx --no-install prettier --write --log-level warn .)
  (cd backend && npx --no-install prettier --write --log-level warn .)
  rm -f "$pending"
  exit 0
fi

changed=$(
  host_files | while read -r f; do
    clang-format --dry-run "$f" 2>&1 | grep -q . && echo "$f"
  done
  (cd web && npx --no-install prettier --list-different . | sed 's#^#web/#')
  (cd backend && npx --no-install prettier --list-different . | sed 's#^#backend/#')
)
if [ -f "$pending" ]; then
  changed=$(grep -vxF -f <(grep -v '^#' "$pending") <<<"$changed")
fi
if [ -n "$changed" ]; then
  echo "$changed" | sed 's/$/: not formatted (tools\/format.sh formats it)/'
  exit 1
fi
echo "format: every file is formatted"
