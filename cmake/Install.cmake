# What a distribution packages, under GNUInstallDirs: the program, its desktop entry, icons and
# metainfo, the bundled speech models and the manual page. The desktop files are written at build
# time by the code the self-install into ~/.local writes them with, so both install the same files.
install(TARGETS mirvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(MIRVANE_SHARED_LIBRARIES)
  install(TARGETS mirvane_itn_fst ${mirvane_layer_targets} mirvane_app LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/mirvane)
  set_target_properties(mirvane PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}/mirvane")
  set_target_properties(mirvane_itn_fst ${mirvane_layer_targets} mirvane_app PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

add_executable(mirvane_desktop_files "${PROJECT_SOURCE_DIR}/src/App/WriteDesktopFiles/main.cpp")
set_target_properties(mirvane_desktop_files PROPERTIES AUTOMOC OFF)
target_link_libraries(mirvane_desktop_files PRIVATE mirvane_app)
set(desktop_files_share "${CMAKE_BINARY_DIR}/desktop-files")
set(desktop_files_stamp "${CMAKE_BINARY_DIR}/desktop-files.stamp")
add_custom_command(OUTPUT "${desktop_files_stamp}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${desktop_files_share}"
  COMMAND mirvane_desktop_files "${desktop_files_share}" "${CMAKE_INSTALL_FULL_BINDIR}/mirvane"
  COMMAND "${CMAKE_COMMAND}" -E touch "${desktop_files_stamp}"
  DEPENDS mirvane_desktop_files
  COMMENT "Writing the desktop entry, icons and metainfo"
  VERBATIM)
add_custom_target(mirvane_desktop_files_written ALL DEPENDS "${desktop_files_stamp}")
install(DIRECTORY "${desktop_files_share}/" DESTINATION "${CMAKE_INSTALL_DATADIR}")
# The bundled speech models, from the verified weights cache (the build tree links to it), with
# their records but without this machine's verdicts; none when setup fetched none.
foreach(model IN LISTS mirvane_bundled_models)
  install(DIRECTORY "${MIRVANE_MODEL_CACHE}/${model}" DESTINATION "${CMAKE_INSTALL_DATADIR}/mirvane/Models"
    OPTIONAL PATTERN ".checked" EXCLUDE)
endforeach()
# Compressed, as man and Debian's policy expect.
set(manual_page_gz "${CMAKE_BINARY_DIR}/mirvane.1.gz")
add_custom_command(OUTPUT "${manual_page_gz}"
  COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/share/man/mirvane.1" > "${manual_page_gz}"
  DEPENDS "${PROJECT_SOURCE_DIR}/share/man/mirvane.1"
  COMMENT "Compressing the manual page")
add_custom_target(mirvane_manual_page ALL DEPENDS "${manual_page_gz}")
install(FILES "${manual_page_gz}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
