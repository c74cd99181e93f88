#!/usr/bin/env bash
# Builds the Debian package in its own build folder and prints its path.
# Usage: packaging/build-package.sh [BUILD_DIR [CMAKE_ARG...]]
#   BUILD_DIR: default build-pkg/deb
#   CMAKE_ARG: more for cmake's configure; scripts/test.sh gives
#   -DBUILD_TESTING=ON, so that the tests run the very programs the package holds
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${1:-$source_dir/build-pkg/deb}")
shift $(($# > 0 ? 1 : 0))

# The compiler and linker hardening Debian builds its own packages with, all
# of it; CMake reads CXXFLAGS and LDFLAGS but not CPPFLAGS, which carries
# fortify.
cd "$source_dir" # the flags map this folder's paths away for a reproducible build
# The package ships stripped, so debug information would be compiled only to
# be thrown away: it costs a quarter of the build. The sanitizers' build keeps it.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g dpkg-buildflags --export=sh)"
# shellcheck disable=SC2153 # CPPFLAGS comes from dpkg-buildflags
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF "$@" >&2
cmake --build "$build_dir" -j"$(nproc)" >&2
rm -f "$build_dir"/setgenerator_*.deb
cpack --config "$build_dir/CPackConfig.cmake" -B "$build_dir" >&2
debs=("$build_dir"/setgenerator_*.deb)
[ -f "${debs[0]}" ] || { echo "build-package: cpack made no .deb" >&2; exit 1; }
echo "${debs[0]}"
