#!/usr/bin/env bash
# Builds the program and a bare Qt window, starts each of them again and again
# on a private Xvfb display, and prints the time until the window is shown
# and the peak memory, each beside the bare window's.
#
#   bench/run-startup.sh [RUNS]      default: 21
set -euo pipefail
cd "$(dirname "$0")/.."

build=${SETGEN_BENCH_BUILD:-build-bench}
runs=${1:-21}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" \
  --target SetGenerator setgenerator_bare_window setgenerator_startup_watch >/dev/null

work=$(mktemp -d)
xvfb_pid=''
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=scripts/private-xvfb.sh
. scripts/private-xvfb.sh
start_private_xvfb "$work" || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

"$build/bench/setgenerator_startup_watch" "$runs" \
  "$build/bench/setgenerator_bare_window" "$build/ui/SetGenerator" >"$work/figures"
{ read -r bare_ms bare_kib; read -r program_ms program_kib; } <"$work/figures"

echo "Medians of $runs starts after one warm-up start, on Xvfb; from launch until the window is mapped."
echo
echo "| | bare Qt window | SetGenerator | ratio |"
echo "|---|---:|---:|---:|"
awk -v bm="$bare_ms" -v pm="$program_ms" -v bk="$bare_kib" -v pk="$program_kib" 'BEGIN {
  printf "| start-up until shown, ms | %.1f | %.1f | %.2f |\n", bm, pm, pm / bm
  printf "| peak memory (RSS), MiB | %.1f | %.1f | %.2f |\n", bk / 1024, pk / 1024, pk / bk
}'
