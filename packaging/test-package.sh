#!/usr/bin/env bash
# Builds the .deb, checks it with lintian, installs it on this machine,
# validates its menu entry and AppStream metadata, runs the installed programs
# (check-installed-program.sh), purges the package and checks that nothing of
# it is left. It installs system-wide, so it runs as root and refuses a
# machine where the package or its database folder is already present.
#
# Usage: packaging/test-package.sh [DEB]   DEB: a package built already
set -euo pipefail
[ "$(id -u)" -eq 0 ] || exec sudo -- "$0" "$@"
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$source_dir/build-pkg/package-test
package=setgenerator
database_dir=/var/lib/setgenerator

export DEBIAN_FRONTEND=noninteractive
apt_get=(apt-get -q -y -o DPkg::Lock::Timeout=300 --no-install-recommends)

fail() {
    echo "test-package: $*" >&2
    exit 1
}

package_state() {
    dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || echo not-installed
}

[ "$(package_state)" = not-installed ] ||
    fail "$package is already on this machine ($(package_state)); remove it before this test"
[ ! -e "$database_dir" ] || fail "$database_dir exists and may hold databases; move it away first"

rm -rf "$work"
mkdir -p "$work"
deb=${1:-$("$source_dir/packaging/build-package.sh" "$work/build")}
echo "== $(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"

echo "== lintian"
lintian --fail-on error "$deb" || fail "lintian reports errors"

# The machine is to be left as it was found, so the dependencies must be
# there already (scripts/install-deps.sh test installs them).
plan=$("${apt_get[@]}" -s install "$deb" | sed -n 's/^Inst \([^ ]*\).*/\1/p' | xargs)
[ "$plan" = "$package" ] || fail "installing would also install: ${plan/$package/}"

installed=
cleanup() {
    [ -z "$installed" ] || "${apt_get[@]}" purge "$package" >/dev/null || true
}
trap cleanup EXIT

echo "== install"
installed=yes
"${apt_get[@]}" install "$deb"
[ "$(package_state)" = installed ] || fail "dpkg reports $package as $(package_state)"
mapfile -t package_paths < <(dpkg -L "$package")
[ -d "$database_dir" ] || fail "the package made no $database_dir"

echo "== menu entry and AppStream metadata"
desktop-file-validate "/usr/share/applications/$package.desktop" ||
    fail "desktop-file-validate rejects the menu entry"
appstreamcli validate --no-net "/usr/share/metainfo/$package.metainfo.xml" ||
    fail "appstreamcli rejects the AppStream metadata"

echo "== run"
"$source_dir/packaging/check-installed-program.sh" "$work/run" "$database_dir"

echo "== purge"
"${apt_get[@]}" purge "$package"
installed=
[ "$(package_state)" = not-installed ] || fail "after purge dpkg reports $package as $(package_state)"
leftovers=()
for path in "${package_paths[@]}"; do
    if [ -L "$path" ] || [ -f "$path" ]; then
        leftovers+=("$path")
    elif [ -d "$path" ] && ! dpkg -S "$path" >/dev/null 2>&1; then
        leftovers+=("$path")
    fi
done
[ ${#leftovers[@]} -eq 0 ] || fail "left behind after purge: ${leftovers[*]}"
echo "test-package: the package installs, runs and purges cleanly"
