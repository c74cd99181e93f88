#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole test suite under them; any report fails the run.
# Usage: sanitize.sh [build|test]   (default: both, in that order)
set -euo pipefail
cd "$(dirname "$0")/.."
tree=build-sanitize

build() {
  local flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Debug -DSETGEN_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
  cmake --build "$tree" -j"$(nproc)"
}

run_tests() {
  # intercept_tls_get_addr=0: GCC 12's runtime misreads the size of a dynamic TLS
  # block that malloc put 16 bytes into a page (the Firebird client's and engine's
  # often are), and LeakSanitizer's exit check then dies scanning that range
  # ("Tracer caught signal 11"). On this glibc it learns no other block's size,
  # so no leak check is lost.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  ctest --test-dir "$tree" --output-on-failure -j"${SETGEN_TEST_JOBS:-1}"
}

case "${1:-all}" in
  build) build ;;
  test) run_tests ;;
  all) build && run_tests ;;
  *) echo "usage: $0 [build|test]" >&2; exit 2 ;;
esac
