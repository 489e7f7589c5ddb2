#!/usr/bin/env bash
# Installs what is missing, builds, and starts a simulation.
#
#   tools/run.sh                 a new RV30 simulation with the 2416QXA main module
#   tools/run.sh FILE.smp        a saved project
#   tools/run.sh --series ...    the headless host with these arguments (see README.md)
#   tools/run.sh --calc          the power-supply calculator
#
# With a display the desktop program Simulator starts; without one the
# script says so and starts the headless host (a new simulation in RUN, or
# the saved project).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

has_display() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }

# tools/run.sh --calc: the power-supply calculator instead of a simulation.
if [ "${1:-}" = "--calc" ]; then
  cmake --build build --target Duvessa
  if ! has_display; then
    echo "The power-supply calculator is a desktop program and needs a display (DISPLAY or WAYLAND_DISPLAY); none is set." >&2
    exit 2
  fi
  exec build/bin/Duvessa
fi
cmake --build build --target Simulator headless-host Skelda

project=""
if [ $# -eq 1 ] && [ "${1#-}" = "$1" ]; then
  project="$1"
elif [ $# -gt 0 ]; then
  echo "Starting the headless host: $*"
  exec build/bin/headless-host "$@"
fi

if has_display; then
  # The simulator's interface is simplified Chinese; it starts in that
  # language unless the user's settings name another.
  case "${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}" in
    zh_CN*) ;;
    *) export LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 ;;
  esac
  if [ -n "$project" ]; then
    exec build/bin/Simulator "$project"
  fi
  exec build/bin/Simulator "?RV30 2416QXA"
fi

echo "No display: starting the headless host instead of the desktop program."
if [ -n "$project" ]; then
  exec build/bin/headless-host --open "$project"
fi
exec build/bin/headless-host --series RV30 --module 2416QXA --run
