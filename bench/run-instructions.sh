#!/usr/bin/env bash
# Counts the instructions of a later full run and of the floor under
# callgrind, on the bench's local databases. Unlike times, the counts stay
# the same whatever else the machine runs. Each contender runs in a fresh
# process: a first run that brings the engine up, then the counted one.
# Only the calling thread is counted, where the embedded engine does the
# work of the calls; its own background threads are not.
#
#   bench/run-instructions.sh [ROWS...]     default: 1000 200000
set -euo pipefail
cd "$(dirname "$0")/.."

build=${SETGEN_BENCH_BUILD:-build-bench}
cache=${SETGEN_BENCH_CACHE:-/var/tmp/setgenerator-bench}
rows=("$@")
[ ${#rows[@]} -gt 0 ] || rows=(1000 200000)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target setgenerator_bench >/dev/null
bench=$build/bench/setgenerator_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$cache/lock"
export FIREBIRD_LOCK=$cache/lock

# The instructions of the later of the child's two runs of contender: the
# dump taken before the rewind that follows it.
later_run_instructions() { # contender function rows database
  valgrind --tool=callgrind --callgrind-out-file="$work/$1.$3" --collect-atstart=no \
    --toggle-collect="$2(*" --dump-before='CheckAndRewind(*' \
    "$bench" first-run --rows "$3" "$1" "$4" >/dev/null 2>"$work/$1.$3.log" ||
    { cat "$work/$1.$3.log" >&2; exit 1; }
  sed -n 's/^totals: //p' "$work/$1.$3.2"
}

echo '| rows per table | ResetAllGenerators instructions | floor instructions | reset / floor |'
echo '|---:|---:|---:|---:|'
for count in "${rows[@]}"; do
  database=$("$bench" database --cache "$cache" "$count")
  reset=$(later_run_instructions reset TGeneratorReset::ResetAllGenerators "$count" "$database")
  floor=$(later_run_instructions floor RunFloor "$count" "$database")
  awk -v rows="$count" -v reset="$reset" -v floor="$floor" \
    'BEGIN { printf "| %s | %s | %s | %.3f |\n", rows, reset, floor, reset / floor }'
done
