#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#
#   tools/test.sh                        the normal build, in build/
#   tools/test.sh --sanitize LIST [...]  a sanitizer build (LIST as for
#                                        -fsanitize=, e.g. address,undefined),
#                                        in build-<LIST>/
#   tools/test.sh --no-gui               without the Qt programs and tests
#   tools/test.sh --label REGEX          only the test suites whose name matches
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=""
gui=ON
label=""
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) sanitize="$2"; shift 2 ;;
    --no-gui) gui=OFF; shift ;;
    --label) label="$2"; shift 2 ;;
    *) echo "tools/test.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done

tools/install-deps.sh

build_dir=build
bench=ON
# The normal build makes everything; a sanitizer build only the test suites
# and what they load, since the programs themselves are not run there.
target=all
# CI reads test output and sanitizer reports, never a debugger's view of
# variables: line tables alone build faster there.
line_tables=OFF
if [ "${CI:-}" = true ]; then
  line_tables=ON
fi
if [ -n "$sanitize" ]; then
  build_dir="build-${sanitize//,/-}"
  bench=OFF
  target=test_suites
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRV_WERROR=ON \
  -DRV_SANITIZE="$sanitize" -DRV_BUILD_GUI="$gui" -DRV_BUILD_BENCH="$bench" \
  -DRV_LINE_TABLES_ONLY="$line_tables"
cmake --build "$build_dir" --target "$target"

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
ctest_args=(--test-dir "$build_dir" --output-on-failure --no-tests=error -j "$(nproc)")
if [ -n "$label" ]; then
  ctest_args+=(-L "$label")
fi
ctest "${ctest_args[@]}"
