# The Debian package (`cpack -G DEB`, which scripts/package runs): what the install rules put
# below /usr, with the dependencies that dpkg-shlibdeps reads off the program's libraries and
# the data packages it opens at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirvane)
set(CPACK_PACKAGE_VENDOR Mirvane)
set(CPACK_PACKAGE_CONTACT "Mirvane <packages@mirvane.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "push-to-talk dictation for Linux desktops")
set(CPACK_PACKAGE_DESCRIPTION "Hold or toggle a global shortcut, speak, and on release the recording is
transcribed on this machine, cleaned up and pasted into the focused field of
the application in front. The Whisper base speech model is included.")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MIRVANE_WEBSITE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened at run time, not linked: the model of the keyword engine, Qt's X11 and SVG plugins and
# the interface's type faces.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "pocketsphinx-en-us, qt6-qpa-plugins, libqt6svg6, fonts-inter, fonts-jetbrains-mono, fonts-linuxlibertine, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, at-spi2-core")
# The speech weights are most of the package and barely compress: xz took 90 s for 3 % less than
# gzip's 16 s.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
# cpack installs what is built; it would otherwise build every test program first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

# What Debian's policy asks of every package's documentation folder.
set(package_doc "${CMAKE_BINARY_DIR}/package-doc")
add_custom_command(OUTPUT "${package_doc}/changelog.Debian.gz"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${package_doc}"
  COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/share/debian/changelog" > "${package_doc}/changelog.Debian.gz"
  DEPENDS "${PROJECT_SOURCE_DIR}/share/debian/changelog"
  COMMENT "Compressing the package's changelog")
add_custom_target(mirvane_package_doc ALL DEPENDS "${package_doc}/changelog.Debian.gz")
install(FILES "${PROJECT_SOURCE_DIR}/share/debian/copyright" "${package_doc}/changelog.Debian.gz"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/mirvane")
