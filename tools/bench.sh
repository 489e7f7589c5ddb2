#!/usr/bin/env bash
# Runs every benchmark the build made (each build/bin/*_bench), one after the
# other. Arguments after the options go to each benchmark.
#
#   tools/bench.sh [--build DIR] [ARGS...]   the full runs, for their figures
#   tools/bench.sh --brief [--build DIR]     each once, as briefly as it goes:
#                                            only its built-in checks count
#
# A brief run (CI's) gives each case a minimal time and sets RV_BENCH_BRIEF=1,
# which the benchmarks that measure a stretch of wall time honour by keeping
# it short. It fails when a benchmark ends with a non-zero status or reports
# an error of its own (a check such as "the native logic differs from the
# program"), and when the build made no benchmark at all. Its figures mean
# nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
brief=false
while [ $# -gt 0 ]; do
  case "$1" in
    --brief) brief=true; shift ;;
    --build) build_dir="$2"; shift 2 ;;
    *) break ;;
  esac
done

shopt -s nullglob
benchmarks=()
for program in "$build_dir"/bin/*_bench; do
  [ -x "$program" ] && benchmarks+=("$program")
done
if [ ${#benchmarks[@]} -eq 0 ]; then
  echo "tools/bench.sh: no benchmarks in $build_dir/bin (build with -DRV_BUILD_BENCH=ON)" >&2
  exit 1
fi

export QT_QPA_PLATFORM=offscreen
failed=()
for program in "${benchmarks[@]}"; do
  name="$(basename "$program")"
  echo "== $name"
  if ! $brief; then
    "$program" "$@" || failed+=("$name")
    continue
  fi
  report="$(mktemp)"
  if ! RV_BENCH_BRIEF=1 "$program" --benchmark_min_time=0.01 \
      --benchmark_out="$report" --benchmark_out_format=json "$@"; then
    failed+=("$name")
  elif grep -q '"error_occurred": true' "$report"; then
    grep -o '"error_message": "[^"]*"' "$report" | sed "s/^/$name: /" >&2
    failed+=("$name")
  fi
  rm -f "$report"
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "tools/bench.sh: failed: ${failed[*]}" >&2
  exit 1
fi
