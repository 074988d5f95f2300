# `make package` (CPack): a Debian package on Linux, a disk image with the bundle on macOS.
# The Debian package's dependencies are found by dpkg-shlibdeps (package dpkg-dev) from the
# libraries the programs link to.
set(CPACK_PACKAGE_NAME quirelane)
set(CPACK_PACKAGE_VENDOR "Quirelane")
set(CPACK_PACKAGE_CONTACT "Quirelane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Split a Word document into several at a paragraph style")
set(CPACK_PACKAGE_DESCRIPTION
  "Quirelane splits a .docx document before every paragraph of a chosen style, such as\n"
  "Heading 1, and writes each piece as a complete .docx of its own. It comes as a desktop\n"
  "window (quirelane) and as a command-line program (quirelane-split).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)

if(APPLE)
  set(CPACK_GENERATOR DragNDrop)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION text)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(TARGET quirelane)
    # Qt loads its windowing plugins at run time, so dpkg-shlibdeps cannot see them.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")
  endif()
else()
  set(CPACK_GENERATOR TGZ)
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)
