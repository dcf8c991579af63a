#!/usr/bin/env bash
# Runs a command with a loopback network of its own, so that whatever it starts on the
# program's built-in backend address (127.0.0.1:54321) is its alone: a developer's
# scripts/run.sh, another test run or a second checkout can hold that port meanwhile.
#   scripts/private-net.sh COMMAND [ARG...]
# As root it takes a network namespace; otherwise a user namespace with one. Where the
# kernel allows neither it says so and runs the command on the shared network, where the
# port must then be free. Nested calls run the command as it is.
set -uo pipefail
if [ "$#" -eq 0 ]; then
  echo "usage: scripts/private-net.sh COMMAND [ARG...]" >&2
  exit 2
fi
if [ "${ORLU_PRIVATE_NET:-}" = 1 ]; then exec "$@"; fi

# Only loopback exists inside, so the command reaches nothing but what it starts itself.
inner='ip link set lo up || exit 125; export ORLU_PRIVATE_NET=1; exec "$@"'
if [ "$(id -u)" -eq 0 ]; then
  flags=(--net)
else
  flags=(--net --map-root-user)
fi
if unshare "${flags[@]}" true 2>/dev/null; then
  exec unshare "${flags[@]}" -- bash -c "$inner" private-net "$@"
fi
echo "private-net: no network namespace here (unshare ${flags[*]} failed); running on the shared network," \
  "where 127.0.0.1:54321 must be free" >&2
export ORLU_PRIVATE_NET=0
exec "$@"
