#!/usr/bin/env bash
# Builds the whole program, its tests and the fuzz targets over their corpora with AddressSanitizer
# (leak checking on) and UndefinedBehaviorSanitizer in a build folder of its own and runs ctest.
# Leaks that are Qt's own are suppressed by scripts/lsan-qt.supp.
#
#   scripts/test-sanitized.sh [BUILD_FOLDER]     (default: build-sanitize in the work tree)
#
# Extra cmake arguments can be given in ULMAR_CMAKE_ARGS (for example -DULMAR_PARSERS_ONLY=ON for
# the Qt-free part alone, or -DCMAKE_CXX_COMPILER=clang++).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-sanitize}

args=(-DULMAR_PARSERS_ONLY=OFF -DULMAR_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
# shellcheck disable=SC2206
args+=(${ULMAR_CMAKE_ARGS:-})

cmake -S "$root" -B "$build" -G Ninja "${args[@]}"
if ! grep -q '^ULMAR_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "$0: ULMAR_SANITIZE was not taken up by the build" >&2
  exit 1
fi
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan-qt.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure
