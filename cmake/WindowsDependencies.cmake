# The Windows build takes Qt and the Firebird client from the cache that
# scripts/windows/build-deps.sh fills; it prints the folder with
# --print-prefix, and SETGEN_WINDOWS_DEPS names it here. Qt's tools (moc,
# rcc, uic) are Debian's own Qt of the same version, run on the build machine.
set(SETGEN_WINDOWS_DEPS "" CACHE PATH "The Windows dependencies built by scripts/windows/build-deps.sh")
if(NOT SETGEN_WINDOWS_DEPS)
  message(FATAL_ERROR "Set SETGEN_WINDOWS_DEPS to the output of scripts/windows/build-deps.sh --print-prefix")
endif()

# The toolchain searches only below its roots: the cache is one more.
list(APPEND CMAKE_FIND_ROOT_PATH ${SETGEN_WINDOWS_DEPS}/qt ${SETGEN_WINDOWS_DEPS}/firebird)
# Debian keeps its Qt's CMake files in the multiarch folder, where Qt does
# not look by itself.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
