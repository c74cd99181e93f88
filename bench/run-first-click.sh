#!/usr/bin/env bash
# Builds the program, a bare Qt window and the click bench, and times on a
# private Xvfb display the first and a later click of "Avvia Tutti" in fresh
# processes, against the bare window's click-to-box cost and isql-fb.
#
#   bench/run-first-click.sh [ROWS...]     default: 1000 200000
#
# SETGEN_BENCH_RUNS fresh processes of each (default 9); SETGEN_CLICK_PAUSE_MS
# from the window showing to the first click, the path typed meanwhile
# (default 1000: no technician names a database faster).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${SETGEN_BENCH_BUILD:-build-bench}
cache=${SETGEN_BENCH_CACHE:-/var/tmp/setgenerator-bench}
runs=${SETGEN_BENCH_RUNS:-9}
pause=${SETGEN_CLICK_PAUSE_MS:-1000}
rows=("$@")
[ ${#rows[@]} -gt 0 ] || rows=(1000 200000)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target SetGenerator setgenerator_bare_window setgenerator_bench \
  setgenerator_click_bench >/dev/null

work=$(mktemp -d)
xvfb_pid=''
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program and the bench open the same files with embedded engines, which
# must share their lock files to see each other.
mkdir -p "$cache/lock"
export FIREBIRD_LOCK=$cache/lock
# shellcheck source=scripts/private-xvfb.sh
. scripts/private-xvfb.sh
start_private_xvfb "$work" || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export QT_QPA_PLATFORM=xcb

echo "Medians of $runs fresh processes after one warm-up; first click $pause ms after the"
echo "window showed, the path typed meanwhile. Net: less the bare window's click-to-box cost."
echo
echo "| rows per table | first click ms | later click ms | bare window first / later ms | first net ms | later net ms | first / later (net) | isql-fb ms | first net / isql-fb | load before, after |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|"
for count in "${rows[@]}"; do
  path=$("$build/bench/setgenerator_bench" database "$count" --cache "$cache")
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  read -r bare_first bare_later first later isql < <(
    "$build/bench/setgenerator_click_bench" "$runs" "$pause" \
      "$build/bench/setgenerator_bare_window" "$build/ui/SetGenerator" "$path" "$count")
  load_after=$(cut -d' ' -f1 /proc/loadavg)
  awk -v r="$count" -v bf="$bare_first" -v bl="$bare_later" -v f="$first" -v l="$later" \
    -v i="$isql" -v lb="$load_before" -v la="$load_after" 'BEGIN {
    fn = f - bf; ln = l - bl
    printf "| %d | %.1f | %.1f | %.1f / %.1f | %.1f | %.1f | %.2f | %.1f | %.2f | %s, %s |\n",
      r, f, l, bf, bl, fn, ln, fn / ln, i, fn / i, lb, la
  }'
done
