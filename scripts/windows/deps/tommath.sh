# shellcheck shell=bash disable=SC2154 # sourced by build-deps.sh, which sets the folders
# libtommath, static, for the Firebird client's SRP login.
build_tommath() {
  local build=$builds/libtommath
  rm -rf "$build"
  cp -a "$sources/libtommath/" "$build"
  log_with_progress "$logs/tommath.log" \
    nice -n 19 make -C "$build" -f makefile -j "$jobs" \
    CROSS_COMPILE="$SETGEN_MINGW_TRIPLET-" CC="$SETGEN_MINGW_TRIPLET-gcc-posix" \
    CFLAGS="-O2" \
    PREFIX="$prefix/tommath" LIBPATH="$prefix/tommath/lib" INCPATH="$prefix/tommath/include" \
    libtommath.a install
}
