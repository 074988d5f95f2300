# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix threads), against the libraries
# that scripts/windows-deps.sh builds into its cache:
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake
#
# QUIRELANE_WINDOWS_PREFIX (a CMake or environment variable) names the folder the libraries were
# installed into (/var/cache/quirelane/windows/prefix by default). The tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUIRELANE_WINDOWS_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QUIRELANE_WINDOWS_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUIRELANE_WINDOWS_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUIRELANE_WINDOWS_TRIPLET}-windres)
set(CMAKE_AR ${QUIRELANE_WINDOWS_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUIRELANE_WINDOWS_TRIPLET}-ranlib CACHE FILEPATH "")

if(NOT QUIRELANE_WINDOWS_PREFIX)
  if(DEFINED ENV{QUIRELANE_WINDOWS_PREFIX})
    set(QUIRELANE_WINDOWS_PREFIX $ENV{QUIRELANE_WINDOWS_PREFIX})
  else()
    set(QUIRELANE_WINDOWS_PREFIX /var/cache/quirelane/windows/prefix)
  endif()
endif()
# try_compile runs CMake anew with this file: hand it the prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUIRELANE_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH ${QUIRELANE_WINDOWS_PREFIX} /usr/${QUIRELANE_WINDOWS_TRIPLET})
set(CMAKE_PREFIX_PATH ${QUIRELANE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks only at the cache's libraries, never at the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} ${QUIRELANE_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Qt's tools (moc, uic, rcc) are the build machine's own, of the same version.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

# Tests and test discovery run the executables under Wine, which finds the DLLs on WINEPATH.
set(CMAKE_CROSSCOMPILING_EMULATOR wine CACHE STRING "")
