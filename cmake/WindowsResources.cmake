# Each program's icon and version information, compiled with windres. The
# icon is drawn from packaging/setgenerator.svg at its usual sizes.
enable_language(RC)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(IMAGEMAGICK_CONVERT convert REQUIRED)
set(icon_sizes 16 24 32 48 64 256)
set(icon ${CMAKE_CURRENT_BINARY_DIR}/setgenerator.ico)
set(icon_commands)
set(icon_pngs)
foreach(size IN LISTS icon_sizes)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icon/${size}.png)
  list(APPEND icon_commands COMMAND ${RSVG_CONVERT} -w ${size} -h ${size}
       ${PROJECT_SOURCE_DIR}/packaging/setgenerator.svg -o ${png})
  list(APPEND icon_pngs ${png})
endforeach()
add_custom_command(OUTPUT ${icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icon
  ${icon_commands}
  COMMAND ${IMAGEMAGICK_CONVERT} ${icon_pngs} ${icon}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/setgenerator.svg VERBATIM)
add_custom_target(setgenerator_icon DEPENDS ${icon})

function(setgen_windows_resources target description)
  set(name ${target})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${icon})
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} setgenerator_icon)
endfunction()

setgen_windows_resources(SetGenerator "Reimposta i generatori delle tabelle del database della clinica")
setgen_windows_resources(setgenerator-cli "Controlla e reimposta i generatori da riga di comando")
