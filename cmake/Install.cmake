# What a distribution packages, under GNUInstallDirs: the program, its desktop entry, icons and
# metainfo, and the resources folder. The desktop files are written at build time by the code
# the self-install into ~/.local writes them with, so both install the same files.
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
# Shipped models and images, when the build staged any.
install(DIRECTORY "${CMAKE_BINARY_DIR}/resources/" DESTINATION "${CMAKE_INSTALL_DATADIR}/mirvane" OPTIONAL)
install(FILES "${PROJECT_SOURCE_DIR}/share/man/mirvane.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
