#!/usr/bin/env bash
# Measures a full reset over a server: starts a private Firebird server on
# 127.0.0.1, hands it a bench database of 1,000 rows per table, and times the
# reset, seven single resets, the floor and isql-fb through
# bench/link-proxy.py at each round-trip time, counting round trips.
#
#   bench/run-link-bench.sh [ROUND_TRIP_MS...]     default: 0 10 50
#
# Each proxy ends by itself after $SETGEN_LINK_PROXY_SECONDS (default 1800);
# the server is stopped by its PID when the script ends.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${SETGEN_BENCH_BUILD:-build-bench}
cache=${SETGEN_BENCH_CACHE:-/var/tmp/setgenerator-bench}
runs=${SETGEN_LINK_RUNS:-5}
proxy_seconds=${SETGEN_LINK_PROXY_SECONDS:-1800}
rows=1000
delays=("$@")
[ ${#delays[@]} -gt 0 ] || delays=(0 10 50)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target setgenerator_bench >/dev/null
bench=$build/bench/setgenerator_bench

# The database is built by the embedded engine, then handed to the server:
# the two cannot hold the same file at once.
mkdir -p "$cache/lock"
database=$(FIREBIRD_LOCK=$cache/lock "$bench" database --cache "$cache" "$rows")

work=$(mktemp -d)
cleanup() {
  tests/server/firebird-server.sh stop "$work/server"
  rm -rf "$work"
}
trap cleanup EXIT
tests/server/firebird-server.sh start "$work/server" vobrexilt
cp "$database" "$work/bench.fdb"

"$bench" link --proxy bench/link-proxy.py --server-port "$(cat "$work/server/port")" \
  --database "$work/bench.fdb" --rows "$rows" --runs "$runs" \
  --proxy-seconds "$proxy_seconds" "${delays[@]}"
