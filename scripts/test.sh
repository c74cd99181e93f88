#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
scripts/firebird4-root.sh

# The Windows programs and their installer, which the last tests run under
# Wine. On a fresh machine their build takes half an hour of compiling,
# while the Linux tests mostly wait on servers and timers: so it runs beside
# them, at the lowest priority, into a log of its own.
windows_build=$PWD/build-windows
mkdir -p "$windows_build"
setsid scripts/windows/package.sh "$windows_build" >"$windows_build/package.log" 2>&1 &
windows_pid=$!
trap 'kill -- -"$windows_pid" 2>/dev/null || true' EXIT
echo "Building the Windows programs beside the Linux tests (log: $windows_build/package.log)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSETGEN_WINDOWS_BUILD="$windows_build"
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure --label-exclude windows
scripts/static-checks.sh build
scripts/sanitize.sh
packaging/test-package.sh

echo "Waiting for the Windows build"
if ! wait "$windows_pid"; then
  tail -n 40 "$windows_build/package.log"
  echo "The Windows build failed; its log: $windows_build/package.log" >&2
  exit 1
fi
trap - EXIT
tail -n 4 "$windows_build/package.log"
ctest --test-dir build --output-on-failure --label-regex windows
