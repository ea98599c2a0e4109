#!/usr/bin/env bash
# Builds the Qt-free part (runtime, parsers, their tests and the fuzz targets over their corpora)
# with AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of its own and runs ctest.
#
#   scripts/test-sanitized.sh [BUILD_FOLDER]     (default: build-sanitize in the work tree)
#
# Extra cmake arguments can be given in ULMAR_CMAKE_ARGS (for example -DCMAKE_CXX_COMPILER=clang++).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-sanitize}

args=(-DULMAR_PARSERS_ONLY=ON -DULMAR_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
# shellcheck disable=SC2206
args+=(${ULMAR_CMAKE_ARGS:-})

cmake -S "$root" -B "$build" -G Ninja "${args[@]}"
if ! grep -q '^ULMAR_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "$0: ULMAR_SANITIZE was not taken up by the build" >&2
  exit 1
fi
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure
