#!/usr/bin/env bash
# Installs what is missing, builds, and starts a simulation: a new RV30 with
# the 2416QXA main module in RUN when no argument is given, else the
# arguments of headless-host (see README.md).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target headless-host Skelda

if [ $# -eq 0 ]; then
  set -- --series RV30 --module 2416QXA --run
fi
echo "Starting the headless host (the desktop program comes later): $*"
exec build/bin/headless-host "$@"
