# Cross-building the Windows edition on Debian with mingw-w64 (g++-mingw-w64-x86-64-posix:
# the POSIX thread model, for std::thread):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
#         -DORVANE_HOST_BUILD=build
# where build is a Linux build of the same sources (its converted fonts and icon are used).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ORVANE_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER ${ORVANE_MINGW_PREFIX}-g++-posix)
find_program(CMAKE_C_COMPILER ${ORVANE_MINGW_PREFIX}-gcc-posix)
find_program(CMAKE_RC_COMPILER ${ORVANE_MINGW_PREFIX}-windres)
if(NOT CMAKE_CXX_COMPILER OR NOT CMAKE_RC_COMPILER)
  message(FATAL_ERROR "The Windows edition needs mingw-w64: sudo apt-get install g++-mingw-w64-x86-64-posix")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${ORVANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
