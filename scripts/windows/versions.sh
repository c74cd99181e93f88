# The upstream versions the Windows dependencies are built from; the cache is
# keyed by them and by the cross compiler's, so a change rebuilds from scratch.
# shellcheck shell=bash disable=SC2034
SETGEN_FIREBIRD_VERSION=3.0.11
SETGEN_TOMMATH_VERSION=1.2.0
SETGEN_QT_VERSION=6.4.2
SETGEN_MINGW_TRIPLET=x86_64-w64-mingw32
setgen_mingw_gcc_version=$("$SETGEN_MINGW_TRIPLET-g++-posix" -dumpfullversion 2>/dev/null || echo none)
SETGEN_MINGW_KEY=fb$SETGEN_FIREBIRD_VERSION-tommath$SETGEN_TOMMATH_VERSION-qt$SETGEN_QT_VERSION-gcc$setgen_mingw_gcc_version
