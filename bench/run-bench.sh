#!/usr/bin/env bash
# Builds the benchmark and prints its tables for local files, opened by the
# embedded engine. The generated databases are cached outside the repository,
# in $SETGEN_BENCH_CACHE; 1,000,000 rows per table take minutes to build.
#
#   bench/run-bench.sh [ROWS...]     default: 1000 200000
set -euo pipefail
cd "$(dirname "$0")/.."

build=${SETGEN_BENCH_BUILD:-build-bench}
cache=${SETGEN_BENCH_CACHE:-/var/tmp/setgenerator-bench}
runs=${SETGEN_BENCH_RUNS:-15}
rows=("$@")
[ ${#rows[@]} -gt 0 ] || rows=(1000 200000)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target setgenerator_bench >/dev/null

# Embedded Firebird keeps its lock files here, apart from the system's.
mkdir -p "$cache/lock"
export FIREBIRD_LOCK=$cache/lock
"$build/bench/setgenerator_bench" embedded --cache "$cache" --runs "$runs" "${rows[@]}"
