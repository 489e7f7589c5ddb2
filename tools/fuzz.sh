#!/usr/bin/env bash
# Installs what is missing, builds the libFuzzer targets with clang and runs
# each for a while (default 60 s) from its seed corpus. New inputs go to a
# scratch folder, so the seeds in the repository stay as they are. A crash
# or sanitizer report ends the run with a non-zero status. Inputs may grow
# to 8 KiB: the compiled-program seeds are whole programs of a few KiB, and
# their mutations must keep room for calls, loops and interrupts.
#
#   tools/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
tools/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRV_BUILD_FUZZ=ON -DRV_BUILD_GUI=OFF -DRV_BUILD_BENCH=OFF >/dev/null

for corpus in fuzz/corpus/*/; do
  name="$(basename "$corpus")"
  target="${name}_fuzz"
  cmake --build build-fuzz --target "$target"
  scratch="$(mktemp -d)"
  echo "Fuzzing $target for ${seconds}s"
  "build-fuzz/bin/$target" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
    "$scratch" "$corpus"
  rm -rf "$scratch"
done
