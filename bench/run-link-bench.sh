#!/usr/bin/env bash
# Measures a full reset over a server: starts a private Firebird server on
# 127.0.0.1, hands it a bench database of 1,000 rows per table, and times the
# reset, seven single resets, the floor and isql-fb through
# bench/link-proxy.py at each round-trip time, counting round trips.
#
#   bench/run-link-bench.sh [ROUND_TRIP_MS...]     default: 0 10 50
#
# SETGEN_LINK_FIREBIRD=4 measures against a Firebird 4 server instead (from
# the root that scripts/firebird4-root.sh builds), with its package settings.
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
version=${SETGEN_LINK_FIREBIRD:-3}
tests/server/firebird-server.sh start "$work/server" vobrexilt "$version"
served=$work/server/databases/bench.fdb
if [ "$version" = 3 ]; then
  cp "$database" "$served"
else
  # Firebird 4 cannot open Firebird 3's files: copied by a backup in the
  # embedded engine, restored through the server, which writes its own.
  FIREBIRD_LOCK=$cache/lock gbak -b "$database" "$work/bench.fbk"
  gbak -c "$work/bench.fbk" "127.0.0.1/$(cat "$work/server/port"):$served" \
    -user SYSDBA -password vobrexilt
fi

"$bench" link --proxy bench/link-proxy.py --server-port "$(cat "$work/server/port")" \
  --database "$served" --rows "$rows" --runs "$runs" \
  --proxy-seconds "$proxy_seconds" "${delays[@]}"
