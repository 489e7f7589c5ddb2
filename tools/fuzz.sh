#!/usr/bin/env bash
# Installs what is missing, builds the libFuzzer targets with clang and runs
# each target the build defines for a while (default 60 s) from its seed
# corpus, fuzz/corpus/NAME for NAME_fuzz; a target without a corpus, or a
# corpus without a target, fails the run. New inputs go to a
# scratch folder, so the seeds in the repository stay as they are. A crash
# or sanitizer report in any target ends the run with a non-zero status. Inputs may grow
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

cmake --build build-fuzz --target fuzz_targets

# Every target the build defines runs from its own seed corpus,
# fuzz/corpus/NAME for NAME_fuzz: a target without one would never run, and
# a corpus without a target would be seeds nobody uses. Either ends the run
# before fuzzing.
targets=()
while read -r target; do
  [ -n "$target" ] && targets+=("$target")
done < build-fuzz/fuzz_targets.txt
problems=()
[ ${#targets[@]} -gt 0 ] || problems+=("the build defines no fuzz target")
for target in "${targets[@]}"; do
  [ -d "fuzz/corpus/${target%_fuzz}" ] || problems+=("$target has no seed corpus fuzz/corpus/${target%_fuzz}")
done
for corpus in fuzz/corpus/*/; do
  name="$(basename "$corpus")"
  [[ " ${targets[*]} " == *" ${name}_fuzz "* ]] || problems+=("fuzz/corpus/$name belongs to no target")
done
if [ ${#problems[@]} -ne 0 ]; then
  printf 'tools/fuzz.sh: %s\n' "${problems[@]}" >&2
  exit 1
fi

# Each target is one process on one processor: as many run side by side as
# there are processors, each for its full time and into its own log; the
# logs are shown when all have ended.
logs="$(mktemp -d)"
fuzz_one() {
  local target="$1" scratch status=0
  scratch="$(mktemp -d)"
  "build-fuzz/bin/$target" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
    "$scratch" "fuzz/corpus/${target%_fuzz}" >"$logs/$target.log" 2>&1 || status=$?
  rm -rf "$scratch"
  echo "$status" >"$logs/$target.status"
}
lanes="$(nproc)"
for ((lane = 0; lane < lanes; lane++)); do
  (
    for ((i = lane; i < ${#targets[@]}; i += lanes)); do
      echo "Fuzzing ${targets[i]} for ${seconds}s"
      fuzz_one "${targets[i]}"
    done
  ) &
done
wait
failed=()
for target in "${targets[@]}"; do
  echo "== $target"
  cat "$logs/$target.log"
  [ "$(cat "$logs/$target.status")" = 0 ] || failed+=("$target")
done
rm -rf "$logs"
if [ ${#failed[@]} -ne 0 ]; then
  echo "tools/fuzz.sh: failed: ${failed[*]}" >&2
  exit 1
fi
