#!/usr/bin/env bash
# Builds, from Debian 12's own source packages, what the Windows x86-64 build
# of both programs links with: libtommath and the Firebird client
# (fbclient.dll) from firebird3.0, and Qt from qt6-base with Debian's own Qt
# as host tools. Nothing prebuilt is downloaded. The result lands in a cache
# outside the repository, keyed by versions, and is reused until deleted.
#
# Usage: build-deps.sh [--print-prefix | STEP...]
#   STEP: sources, tommath, fbclient, qt (default: all, in that order)
#   SETGEN_MINGW_CACHE  cache root (default /var/tmp/setgenerator-mingw)
#   SETGEN_MINGW_JOBS   parallel jobs (default: the number of cores)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck disable=SC2034 # the steps, sourced below, use repo and jobs
repo=$(cd "$here/../.." && pwd)
for part in progress sources tommath fbclient qt; do
  # shellcheck source=/dev/null
  . "$here/deps/$part.sh"
done

[ "${1:-}" = --print-prefix ] || "$repo/scripts/install-deps.sh" windows
# Built once and kept whole in the cache below: ccache, which scripts/test.sh
# names for the project's own builds, would only spend its room on them.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
# shellcheck source=scripts/windows/versions.sh
. "$here/versions.sh"

cache_root=${SETGEN_MINGW_CACHE:-/var/tmp/setgenerator-mingw}
cache=$cache_root/$SETGEN_MINGW_KEY
if [ "${1:-}" = --print-prefix ]; then
  echo "$cache/prefix"
  exit 0
fi

# shellcheck disable=SC2034
jobs=${SETGEN_MINGW_JOBS:-$(nproc)}
prefix=$cache/prefix
sources=$cache/src
builds=$cache/build
logs=$cache/logs
mkdir -p "$prefix" "$sources" "$builds" "$logs"

step() { echo "[$(date +%H:%M:%S)] $*"; }

# Runs one step unless its stamp says it is done, timing it into the stamp.
run_step() {
  local name=$1
  shift
  if [ -e "$cache/$name.done" ]; then
    step "$name: done before ($(cat "$cache/$name.done"))"
    return
  fi
  local start=$SECONDS
  step "$name: starting"
  "$@"
  echo "$((SECONDS - start)) s" >"$cache/$name.done"
  step "$name: done in $((SECONDS - start)) s"
}

[ $# -gt 0 ] || set -- sources tommath fbclient qt
for name in "$@"; do
  case $name in
    sources) run_step sources fetch_sources ;;
    tommath) run_step tommath build_tommath ;;
    fbclient) run_step fbclient build_fbclient ;;
    qt) run_step qt build_qt ;;
    *) echo "unknown step: $name" >&2; exit 2 ;;
  esac
done
step "Windows dependencies ready in $prefix"
