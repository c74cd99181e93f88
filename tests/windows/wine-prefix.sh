#!/usr/bin/env bash
# A private Wine prefix for the tests, as a fresh Windows 10 desktop: never
# ~/.wine, so the tests leave the user's own Windows programs alone.
#
#   wine-prefix.sh make DIR     makes DIR afresh (about 20 s)
#   wine-prefix.sh remove DIR   ends its wineserver and deletes DIR
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 make|remove DIR" >&2; exit 2; }
export WINEPREFIX=$2 WINEDEBUG=-all
case $1 in
  make)
    rm -rf "$WINEPREFIX"
    # No Mono or Gecko: a fresh prefix would otherwise offer to download them.
    # No display either: wineboot then shows no window while it works.
    WINEDLLOVERRIDES='mscoree,mshtml=' DISPLAY='' wine wineboot -i
    # A new prefix says it is Windows 7; the programs are built for 10 and 11.
    wine winecfg -v win10
    wineserver -w
    ;;
  remove)
    [ ! -d "$WINEPREFIX" ] || wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    ;;
  *) echo "usage: $0 make|remove DIR" >&2; exit 2 ;;
esac
