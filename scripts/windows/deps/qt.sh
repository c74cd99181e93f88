# shellcheck shell=bash disable=SC2154 # sourced by build-deps.sh, which sets the folders
# Qt from Debian's qt6-base, cross-built with Debian's own Qt of the same
# version as host tools (moc, rcc, uic). Only what the programs use: Core,
# Gui, Widgets and the Windows platform plugin and style, with Qt's own
# copies of zlib, PCRE2, libpng, FreeType and HarfBuzz.
qt_configure_options=(
  # -Os: smaller DLLs to ship, and a shorter build than -O2
  -release -shared -optimize-size
  -xplatform win32-g++
  -qt-host-path /usr
  -nomake examples -nomake tests
  -no-opengl -no-dbus -no-icu -no-zstd
  -no-feature-sql -no-feature-network -no-feature-printsupport
  -no-feature-concurrent -no-feature-xml -no-feature-testlib
  -no-feature-direct2d -no-feature-vulkan
  # nothing the programs show needs these, and each costs build time
  -no-feature-gif -no-feature-ico -no-feature-pdf -no-feature-textodfwriter
  -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
  -no-feature-mdiarea -no-feature-wizard -no-feature-colordialog -no-feature-fontdialog
  -no-feature-graphicsview
  # Debian's source drops src/3rdparty/wintab, the tablet headers
  -no-feature-tabletevent
  -qt-zlib -qt-pcre -qt-libpng -no-libjpeg -qt-freetype -qt-harfbuzz
  -qt-doubleconversion
)

# Qt builds out of its source tree, so the patches go into that tree, each
# once: a marker beside the sources records it.
apply_qt_patches() {
  local source=$sources/qt6-base patch marker
  for patch in "$repo"/packaging/windows/patches/qt/*.patch; do
    marker=$source/.setgenerator-$(basename "$patch").applied
    [ -e "$marker" ] && continue
    echo "  applying $(basename "$patch")"
    patch -d "$source" -p1 --quiet --forward <"$patch"
    touch "$marker"
  done
}

# An interrupted build goes on where it stopped: configure runs only in a
# build folder that has not been configured.
build_qt() {
  local build=$builds/qt
  apply_qt_patches
  if [ ! -e "$build/build.ninja" ]; then
    rm -rf "$build"
    mkdir -p "$build"
    (
      cd "$build" || exit 1
      log_with_progress "$logs/qt-configure.log" \
        nice -n 19 "$sources/qt6-base/configure" -prefix "$prefix/qt" "${qt_configure_options[@]}" -- \
        -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    )
  fi
  log_with_progress "$logs/qt-build.log" nice -n 19 ninja -C "$build" -j "$jobs"
  log_with_progress "$logs/qt-install.log" nice -n 19 ninja -C "$build" install
}
