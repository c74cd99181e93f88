#!/usr/bin/env bash
# Builds, once, the Debian 13 root that the tests' Firebird 4 servers run in:
# Debian 12 has only Firebird 3, and Debian 13's Firebird 4 needs its own C
# library. The root lives outside the repository, in $SETGEN_FIREBIRD4_ROOT
# (default /var/tmp/setgenerator-firebird4), and is reused while it is there.
# The packages come from the Debian mirror this machine's apt already uses,
# or from $SETGEN_DEBIAN_MIRROR.
set -euo pipefail

root=${SETGEN_FIREBIRD4_ROOT:-/var/tmp/setgenerator-firebird4}
server=usr/lib/x86_64-linux-gnu/firebird/4.0/bin/firebird

[ -x "$root/$server" ] && exit 0

# The first Debian archive (not its security archive) that apt's sources
# name, in the deb822 format or the one-line one.
machine_mirror() {
  local deb822=() one_line=()
  for f in /etc/apt/sources.list.d/*.sources; do [ -f "$f" ] && deb822+=("$f"); done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && one_line+=("$f"); done
  {
    [ ${#deb822[@]} -eq 0 ] || awk '/^URIs:/ { for (i = 2; i <= NF; i++) print $i }' "${deb822[@]}"
    [ ${#one_line[@]} -eq 0 ] || awk '$1 == "deb" { sub(/\[[^]]*\]/, ""); print $2 }' "${one_line[@]}"
  } | awk '!/-security/ && !found { print; found = 1 }'
}

mirror=${SETGEN_DEBIAN_MIRROR:-$(machine_mirror)}
if [ -z "$mirror" ]; then
  echo "firebird4-root.sh: no Debian mirror in apt's sources; set SETGEN_DEBIAN_MIRROR" >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "firebird4-root.sh: needs root, to build the root and later to run its server in it" >&2
  exit 1
fi

# Built beside its final place and renamed only when complete, so that a
# build cut short is never taken for a root.
mkdir -p "$(dirname "$root")"
partial=$(mktemp -d "$root.partial.XXXXXX")
trap 'rm -rf "$partial"' EXIT
chmod 755 "$partial"
echo "Building the Firebird 4 root in $root from $mirror"
mmdebstrap --quiet --variant=apt --include=firebird4.0-server,firebird4.0-utils \
  trixie "$partial" "$mirror"
# Each server mounts its own log file over this one.
touch "$partial/usr/lib/x86_64-linux-gnu/firebird/4.0/firebird4.0.log"
# Another build may have finished first; its root is as good.
mv -T "$partial" "$root" 2>/dev/null || [ -x "$root/$server" ]
