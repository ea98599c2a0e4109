#!/usr/bin/env bash
# Runs the whole test suite of an existing build N times and lists every test that ever failed,
# with the number of rounds it failed in. Exits 1 when any test failed in any round.
#
#   scripts/repeat-tests.sh N [ctest arguments...]
#
# The build folder is build in the work tree unless ULMAR_BUILD names another one, e.g.
#   scripts/repeat-tests.sh 30 -j8
#   ULMAR_BUILD=build-sanitize scripts/repeat-tests.sh 10 -j1
set -uo pipefail

if [[ $# -lt 1 || ! $1 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 ROUNDS [ctest arguments...]" >&2
  exit 2
fi
rounds=$1
shift

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ULMAR_BUILD:-$root/build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT

failedRounds=0
for ((round = 1; round <= rounds; ++round)); do
  ctest --test-dir "$build" --output-on-failure "$@" >"$log/round.txt" 2>&1
  status=$?
  # ctest lists the failures after "The following tests FAILED:" as "  <n> - <name> (<why>)".
  sed -n '/The following tests FAILED:/,$p' "$log/round.txt" |
    sed -n 's/^[[:space:]]*[0-9]\+ - \(.*\) (.*)$/\1/p' >"$log/failed.txt"
  if [[ $status -ne 0 && ! -s "$log/failed.txt" ]]; then
    # ctest itself failed (no build, bad arguments): nothing to count.
    cat "$log/round.txt" >&2
    exit 2
  fi
  if [[ -s "$log/failed.txt" ]]; then
    ((++failedRounds))
    cp "$log/round.txt" "$log/round-$round.txt"
    cat "$log/failed.txt" >>"$log/all.txt"
  fi
  printf 'round %d/%d: %s\n' "$round" "$rounds" \
    "$(if [[ -s $log/failed.txt ]]; then echo "$(wc -l <"$log/failed.txt") failed"; else echo passed; fi)"
done

if [[ $failedRounds -eq 0 ]]; then
  echo "$rounds rounds, no test failed"
  exit 0
fi
echo "$rounds rounds, $failedRounds with failures; failed tests (rounds failed in):"
sort "$log/all.txt" | uniq -c | sort -rn | awk '{ n = $1; $1 = ""; printf "  %s (%d)\n", substr($0, 2), n }'
if [[ -n ${ULMAR_KEEP_LOGS:-} ]]; then
  mkdir -p "$ULMAR_KEEP_LOGS" && cp "$log"/round-*.txt "$ULMAR_KEEP_LOGS"/
  echo "outputs of the failed rounds in $ULMAR_KEEP_LOGS"
fi
exit 1
