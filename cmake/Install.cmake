# What `cmake --install` puts where (paths below the install prefix):
#   bin/quirelane-split, bin/quirelane (on macOS: quirelane.app at the top of the prefix)
#   share/man/man1/quirelane-split.1.gz
#   share/applications/org.quirelane.Quirelane.desktop   (Linux and the BSDs, with the window)
#   share/metainfo/org.quirelane.Quirelane.metainfo.xml  (likewise: what software centres show)
#   share/icons/hicolor/NxN/apps/quirelane.png, share/icons/hicolor/scalable/apps/quirelane.svg
include(GNUInstallDirs)

set(QUIRELANE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS quirelane-split RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quirelane)
  install(TARGETS quirelane
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    BUNDLE DESTINATION .)
endif()

# The manual page, with the project's version, compressed as Debian keeps manual pages.
configure_file(${QUIRELANE_PACKAGING_DIR}/quirelane-split.1.in
  ${PROJECT_BINARY_DIR}/packaging/quirelane-split.1 @ONLY)
file(ARCHIVE_CREATE
  OUTPUT ${PROJECT_BINARY_DIR}/packaging/quirelane-split.1.gz
  PATHS ${PROJECT_BINARY_DIR}/packaging/quirelane-split.1
  FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
install(FILES ${PROJECT_BINARY_DIR}/packaging/quirelane-split.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The desktop's list of programs: the entry and its icon in every hicolor size; and the AppStream
# metadata that software centres read, named after the entry's id.
if(TARGET quirelane AND UNIX AND NOT APPLE)
  install(FILES ${QUIRELANE_PACKAGING_DIR}/org.quirelane.Quirelane.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${QUIRELANE_PACKAGING_DIR}/org.quirelane.Quirelane.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 32 48 64 128 256 512)
    install(FILES ${QUIRELANE_PACKAGING_DIR}/icons/hicolor/${size}x${size}/apps/quirelane.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${QUIRELANE_PACKAGING_DIR}/icons/quirelane.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
