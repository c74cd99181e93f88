#!/usr/bin/env bash
# Builds the Windows programs (build.sh), then the installer and a portable
# zip of the same runnable folder, and prints their paths and sizes.
# Every file gets the time of the last commit, so that packing the same
# commit again, in any build folder, gives the same setup.exe and zip.
#
# Usage: package.sh [BUILD_DIR]   (default: build-windows)
#   outputs: BUILD_DIR/SetGenerator-<version>-setup.exe
#            BUILD_DIR/SetGenerator-<version>-windows-x64.zip
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(realpath -m "${1:-$repo/build-windows}")

# strip stamps each program and library with the time it ran, or this one.
SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
"$here/build.sh" "$build"

payload=$build/SetGenerator
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package.sh: no project version in $build/CMakeCache.txt" >&2; exit 1; }
find "$payload" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# The uninstaller removes exactly what was installed, and never the
# databases, so its list comes from the folder itself.
write_uninstall_list() {
  local list=$1 path
  (
    cd "$payload"
    find . -type f ! -path './database/*' | LC_ALL=C sort | while read -r path; do
      path=${path#./}
      echo "Delete \"\$INSTDIR\\${path//\//\\}\""
    done
    find . -mindepth 1 -type d ! -path './database' ! -path './database/*' | LC_ALL=C sort -r | while read -r path; do
      path=${path#./}
      echo "RMDir \"\$INSTDIR\\${path//\//\\}\""
    done
  ) >"$list"
}

uninstall_list=$build/uninstall-files.nsh
write_uninstall_list "$uninstall_list"
setup=$build/SetGenerator-$version-setup.exe
size_kb=$(du -sk --apparent-size "$payload" | cut -f1)
makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$version" -DPAYLOAD="$payload" -DFILE_LIST="$uninstall_list" \
  -DICON="$build/setgenerator.ico" -DSIZE_KB="$size_kb" -DOUTFILE="$setup" \
  "$repo/packaging/windows/setup.nsi"

# The files in a fixed order, and the empty database folder, which the
# window's "Sfoglia" opens and a zip would otherwise lose.
zip=$build/SetGenerator-$version-windows-x64.zip
rm -f "$zip"
(
  cd "$build"
  find SetGenerator \( -type f -o -type d -empty \) | LC_ALL=C sort >"$build/zip-files.txt"
  # zip keeps local times: the same in every time zone only if fixed to one
  TZ=UTC cmake -E tar cf "$zip" --format=zip --files-from="$build/zip-files.txt"
)

for output in "$setup" "$zip"; do
  printf '%s\t%s bytes\n' "$output" "$(stat -c %s "$output")"
done
