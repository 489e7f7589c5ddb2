#!/usr/bin/env bash
# Installs what is missing, builds, and starts a simulation: a new RV30 with
# the 2416QXA main module in RUN when no argument is given, else the
# arguments of headless-host (see README.md). With --calc it starts the
# power-supply calculator instead.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# tools/run.sh --calc: the power-supply calculator instead of a simulation.
if [ "${1:-}" = "--calc" ]; then
  cmake --build build --target Duvessa
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "The power-supply calculator is a desktop program and needs a display (DISPLAY or WAYLAND_DISPLAY); none is set." >&2
    exit 2
  fi
  exec build/bin/Duvessa
fi
cmake --build build --target headless-host Skelda

if [ $# -eq 0 ]; then
  set -- --series RV30 --module 2416QXA --run
fi
echo "Starting the headless host (the desktop program comes later): $*"
exec build/bin/headless-host "$@"
