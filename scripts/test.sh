#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Each step
# says when it starts and ends; at the end a table gives every step's start,
# time and result.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/steps.sh
. scripts/steps.sh

# The project is built three times (the package's build, which the suite
# runs, the sanitizers' and the Windows one) and again on every run: ccache
# keeps what a clone of the same sources compiled before, wherever it lies.
export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
# With the base folder, ccache hands the compiler paths relative to the build
# folder, which the package build's -ffile-prefix-map=<clone>=. (Debian's
# reproducible builds) then never meets: only its clone's path in the hash
# would keep another clone from the objects.
export CCACHE_IGNOREOPTIONS='-ffile-prefix-map=*'

# The tests mostly wait on servers, timers and windows, so they run side by side.
export SETGEN_TEST_JOBS=${SETGEN_TEST_JOBS:-3}

shipped=$PWD/build-pkg/deb
windows_build=$PWD/build-windows

run_step packages scripts/install-deps.sh test

# Beside everything that follows, at the lowest priority: the Debian 13 root
# of the Firebird 4 servers (mostly a download), and the Windows programs
# with their installer, whose dependencies take most of an hour to compile
# on a fresh machine and whose tests run last, under Wine.
start_step firebird4-root scripts/firebird4-root.sh
start_step windows 19 scripts/windows/package.sh "$windows_build"

# The suite runs the very programs the Debian package holds.
run_step build packaging/build-package.sh "$shipped" -DBUILD_TESTING=ON \
  -DSETGEN_WINDOWS_BUILD="$windows_build"
start_step static-checks 10 scripts/static-checks.sh "$shipped"
start_step sanitizer-build 10 scripts/sanitize.sh build
finish_step firebird4-root
run_step suite ctest --test-dir "$shipped" --output-on-failure -j"$SETGEN_TEST_JOBS" \
  --label-exclude windows
finish_step sanitizer-build
run_step sanitizer-suite scripts/sanitize.sh test
run_step package packaging/test-package.sh "$shipped"/setgenerator_*.deb
finish_step static-checks
finish_step windows
run_step wine-suite ctest --test-dir "$shipped" --output-on-failure --label-regex windows
