# "cmake --install" makes a folder that runs on Windows as it is: both
# programs, the Qt libraries and plugins they load, the MinGW runtime, the
# Firebird client and Qt's Italian texts. The window's "Sfoglia" opens the
# folder "database" beside the executable.
set(qt ${SETGEN_WINDOWS_DEPS}/qt)

install(TARGETS SetGenerator setgenerator-cli RUNTIME DESTINATION .)
install(FILES ${qt}/bin/Qt6Core.dll ${qt}/bin/Qt6Gui.dll ${qt}/bin/Qt6Widgets.dll DESTINATION .)
install(FILES ${qt}/plugins/platforms/qwindows.dll DESTINATION platforms)
install(FILES ${qt}/plugins/styles/qwindowsvistastyle.dll DESTINATION styles)

foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                  OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REAL_PATH ${runtime_path} runtime_path)
  install(FILES ${runtime_path} DESTINATION .)
endforeach()

# The client finds its message file (the texts of its errors) in its own
# folder. The file is the same on every little-endian system: Debian's.
install(FILES ${SETGEN_WINDOWS_DEPS}/firebird/bin/fbclient.dll
              /usr/lib/x86_64-linux-gnu/firebird/3.0/firebird.msg
        DESTINATION .)

# Qt looks for its translations under the prefix that qt.conf names.
install(FILES /usr/share/qt6/translations/qtbase_it.qm DESTINATION translations)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/qt.conf "[Paths]\nPrefix = .\nTranslations = translations\n")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qt.conf DESTINATION .)

install(DIRECTORY DESTINATION database)

# "--strip" strips the programs and the libraries copied beside them, which
# would keep symbols that Windows never reads (libstdc++ alone carries 20 MB).
install(CODE "set(strip_tool \"${CMAKE_STRIP}\")")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE binaries "${CMAKE_INSTALL_PREFIX}/*.dll" "${CMAKE_INSTALL_PREFIX}/*.exe")
    foreach(binary IN LISTS binaries)
      execute_process(COMMAND "${strip_tool}" --strip-unneeded "${binary}")
    endforeach()
  endif()
]])
