# shellcheck shell=bash disable=SC2034 # sourced by scripts/install-deps.sh
# Debian packages the Windows build needs on the build machine.
windows_build_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  libz-mingw-w64-dev # Firebird's client compresses the wire with zlib
  dpkg-dev           # apt-get source unpacks with dpkg-source
  build-essential cmake ninja-build perl python3 patch
  autoconf automake libtool # Firebird's autogen.sh
  libicu-dev                # Firebird's headers of ICU, for its build, not its link
  # gpre, which preprocesses two of the client's sources, and the embedded
  # engine with which isql-fb builds the database gpre reads
  firebird3.0-utils firebird3.0-server-core
  qt6-base-dev qt6-base-dev-tools # the host tools Qt's cross build runs
  qt6-translations-l10n           # Qt's own Italian texts
  librsvg2-bin imagemagick        # the programs' icon, drawn from its SVG
  wine64 wine nsis
)
