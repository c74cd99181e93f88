#!/usr/bin/env bash
# Builds the program, runs it on a private Xvfb display, and saves a picture
# of its window, with a path typed in, to docs/screenshot.png.
#
#   screenshot.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target SetGenerator >/dev/null

work=$(mktemp -d)
xvfb_pid='' program_pid=''
cleanup() {
  [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=scripts/private-xvfb.sh
. scripts/private-xvfb.sh
start_private_xvfb "$work" || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

"$build/ui/SetGenerator" &
program_pid=$!
window=''
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Generatori$' 2>/dev/null | head -n1) || true
  [ -z "$window" ] || break
  sleep 0.1
done
[ -n "$window" ] || { echo "screenshot.sh: the window did not appear" >&2; exit 1; }

xdotool windowfocus --sync "$window" type --delay 2 '/srv/clinica/database/clinica.fdb'
sleep 0.5
mkdir -p docs
import -window "$window" docs/screenshot.png
echo "Saved docs/screenshot.png"
