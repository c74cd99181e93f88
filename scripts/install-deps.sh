#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, only those missing.
# Usage: install-deps.sh run|test|windows
#   run: build and start the program; windows: cross-build the Windows
#   programs; test: everything, both of those included
set -euo pipefail

run_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-translations-l10n
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
)
# shellcheck source=scripts/windows/deps/packages.sh
. "$(dirname "$0")/windows/deps/packages.sh"
test_packages=(
  "${run_packages[@]}"
  firebird3.0-server python3
  mmdebstrap # the root that the tests' Firebird 4 servers run in
  xvfb xauth x11-apps imagemagick xdotool openbox
  xclip # the Windows window's boxes, copied through Wine's clipboard
  appstream desktop-file-utils
  clang-tidy cppcheck clang-format
  dpkg-dev lintian file
  libxcb1-dev # the start-up benchmark watches the X display
  ccache      # the test command builds the project three times, and again each run
  # one apt-get run for both: one download and one unpacking, not two
  "${windows_build_packages[@]}"
)

case "${1:-test}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  windows) wanted=("${windows_build_packages[@]}") ;;
  *) echo "usage: $0 run|test|windows" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  # not piped into grep -q: under pipefail its early exit could fail the pipe
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
