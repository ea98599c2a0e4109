#!/usr/bin/env bash
# Builds every reader's fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in a build folder of its own and fuzzes all of them at once, each
# for a bounded time.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS: time per target (default 60). TARGET: fuzz_<Reader> names to run (default: all).
# ULMAR_FUZZ_BUILD chooses the build folder (default build-fuzz in the work tree).
# New inputs collect in <build>/corpus/<Reader>/ and are kept between runs, the seed corpora in
# tests/fuzz/corpus/ are only read; crashes land in <build>/artifacts/. The exit status is not 0
# when any target found a crash.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${ULMAR_FUZZ_BUILD:-$root/build-fuzz}

if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: $0 [SECONDS] [TARGET...]" >&2
  exit 2
fi

cmake -S "$root/tests/fuzz" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER="${CXX_CLANG:-clang++}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if ! grep -q '^ULMAR_HAVE_LIBFUZZER:INTERNAL=1' "$build/CMakeCache.txt"; then
  echo "$0: clang's libFuzzer is not available (Debian: apt-get install clang libclang-rt-dev)" >&2
  exit 1
fi
cmake --build "$build" -j"$(nproc)"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in "$root"/tests/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi

mkdir -p "$build/artifacts" "$build/logs"
pids=()
for target in "${targets[@]}"; do
  reader=${target#fuzz_}
  seed="$root/tests/fuzz/corpus/$reader"
  work="$build/corpus/$reader"
  mkdir -p "$work"
  echo "fuzzing $target for ${seconds}s (log: $build/logs/$target.log)"
  "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" "$work" "$seed" >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$target.log" | grep -o '[0-9]*$' || true)
    echo "$target: no crash (${runs:-?} runs)"
  else
    status=1
    echo "$target: FAILED, see $build/logs/$target.log and $build/artifacts/" >&2
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$build/logs/$target.log" | head -5 >&2 || true
  fi
done
exit $status
