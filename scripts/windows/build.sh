#!/usr/bin/env bash
# Cross-builds both programs for Windows x86-64 and installs them, with
# everything they load, into a folder that runs on Windows as it is.
# The dependencies come from build-deps.sh, built on the first run.
#
# Usage: build.sh [BUILD_DIR]   (default: build-windows)
#   the runnable folder is BUILD_DIR/SetGenerator
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${1:-$repo/build-windows}

"$here/build-deps.sh"
deps=$("$here/build-deps.sh" --print-prefix)

cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DSETGEN_WINDOWS_DEPS="$deps" \
  -DCMAKE_BUILD_TYPE=Release
nice -n 19 cmake --build "$build"
rm -rf "$build/SetGenerator"
cmake --install "$build" --prefix "$build/SetGenerator" --strip
