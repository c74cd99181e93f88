# shellcheck shell=bash disable=SC2154 # sourced by build-deps.sh, which sets the folders
# The Firebird client, fbclient.dll, from Debian's firebird3.0: only its
# client target (yvalve), linked statically so that it needs no DLL beyond
# Windows' own. The few tools the build runs on the build machine (cloop,
# btyacc, the build-number step, makeHeader) are built with the host
# compiler, and the two embedded-SQL sources of the client are preprocessed
# with Debian's own gpre.

fbclient_make() {
  nice -n 19 make -C "$build/gen" TARGET=Release "$@"
}

# gpre reads the metadata of Firebird's own build database while it
# preprocesses; the host's isql-fb builds it in embedded mode.
preprocess_client_sources() {
  local work=$build/temp/gpre
  mkdir -p "$work/lock" "$build/temp/Release/yvalve"
  (
    cd "$work" || exit 1
    unset FIREBIRD LD_LIBRARY_PATH FIREBIRD_BOOT_BUILD
    export FIREBIRD_LOCK=$work/lock
    isql-fb -q -i "$build/src/dbs/metadata.sql"
    ln -sf metadata.fdb yachts.lnk
    for source in array blob; do
      gpre -m -z -n "$build/src/yvalve/$source.epp" "$build/temp/Release/yvalve/$source.cpp"
    done
  )
}

build_host_tools() {
  ln -sf autoconfig.auto "$build/src/include/gen/autoconfig.h"
  # configure ran this with the cross compiler, whose a.out cannot run here
  rm -f "$build/gen/Make.Version"
  fbclient_make updateBuildNum CXX=g++
  nice -n 19 make -C "$build/extern/cloop" TARGET=release WITH_FPC=0 \
    BUILD_DIR="$build/temp/Release/cloop" OUT_DIR="$build/gen/Release/cloop" \
    CC=gcc CXX=g++ LD=g++ mkdirs "$build/gen/Release/cloop/release/bin/cloop"
  fbclient_make "$build/src/include/firebird/IdlFbInterfaces.h"
  nice -n 19 make -C "$build/extern/btyacc" CC=gcc
  fbclient_make include_generic STATICEXE_LINK=g++ EXE_LINK_OPTIONS= LINK_OPTS=
}

build_fbclient() {
  local build=$builds/firebird
  local icu_headers=$builds/icu-headers
  rm -rf "$build" "$icu_headers"
  cp -a "$sources/firebird3.0/" "$build"
  local patch
  for patch in "$repo"/packaging/windows/patches/firebird/*.patch; do
    echo "  applying $(basename "$patch")"
    patch -d "$build" -p1 --quiet --forward <"$patch"
  done
  # Firebird loads ICU at run time; it needs only the headers, the host's.
  mkdir -p "$icu_headers"
  ln -s /usr/include/unicode "$icu_headers/unicode"

  local cppflags="-I$prefix/tommath/include -I$icu_headers"
  local ldflags="-L$prefix/tommath/lib -static"
  (
    cd "$build" || exit 1
    NOCONFIGURE=1 sh autogen.sh
    # ICU's library is loaded at run time, so configure's link test of it is
    # answered here rather than with a MinGW build of ICU.
    ac_cv_lib_icuuc_main=yes \
      CC="$SETGEN_MINGW_TRIPLET-gcc-posix" CXX="$SETGEN_MINGW_TRIPLET-g++-posix" \
      CPPFLAGS="$cppflags" LDFLAGS="$ldflags" \
      ./configure --host="$SETGEN_MINGW_TRIPLET" --disable-binreloc
  ) >"$logs/fbclient-configure.log" 2>&1
  echo "  configured (log: $logs/fbclient-configure.log)"

  build_host_tools >"$logs/fbclient-host-tools.log" 2>&1
  preprocess_client_sources >"$logs/fbclient-gpre.log" 2>&1
  echo "  host tools built, array.epp and blob.epp preprocessed"

  log_with_progress "$logs/fbclient-build.log" \
    fbclient_make -j "$jobs" AR="$SETGEN_MINGW_TRIPLET-ar" \
    CPPFLAGS="$cppflags" LDFLAGS="$ldflags" yvalve

  local out=$prefix/firebird
  rm -rf "$out"
  mkdir -p "$out/bin"
  cp -L "$build/gen/Release/firebird/bin/libfbclient.dll" "$out/bin/fbclient.dll"
  cp -a "$build/gen/Release/firebird/include" "$out/include"
}
