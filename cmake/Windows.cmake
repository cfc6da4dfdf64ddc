# The Windows edition: the program on the Win32 backend (src/platform/win32), cross-built
# with mingw-w64 (cmake/toolchains/mingw-w64-x86_64.cmake) into one statically linked
# orvane.exe. The fonts and the icon are converted by a Linux build of the same sources,
# named by ORVANE_HOST_BUILD (its converter tools need the Debian packages' files).
# cpack makes the installer (NSIS: a Start-menu entry with the icon, an uninstaller)
# and a portable zip.

set(ORVANE_HOST_BUILD "" CACHE PATH "A Linux build directory of the same sources, for the fonts and the icon")
set(ORVANE_HOST_FONTS ${ORVANE_HOST_BUILD}/generated/fonts)
set(ORVANE_HOST_ICON ${ORVANE_HOST_BUILD}/generated/icons/orvane.ico)
foreach(file ${ORVANE_HOST_FONTS}/Font8x8.cpp ${ORVANE_HOST_FONTS}/Font8x16.cpp ${ORVANE_HOST_FONTS}/FontTriplex.cpp
             ${ORVANE_HOST_ICON})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "The Windows edition takes its fonts and icon from a Linux build: build one "
                        "(cmake -S . -B build && cmake --build build --target orvane) and name it with "
                        "-DORVANE_HOST_BUILD=build (${file} is missing)")
  endif()
endforeach()
enable_language(RC)

file(GLOB_RECURSE ORVANE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(REMOVE_ITEM ORVANE_SOURCES ${CMAKE_SOURCE_DIR}/src/main.cpp)
# The other backends, and the printer port over lp (Windows prints to a file or device).
list(FILTER ORVANE_SOURCES EXCLUDE REGEX "/src/platform/(sdl|web)/")
list(REMOVE_ITEM ORVANE_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/Printer.cpp)
add_library(orvane_core STATIC ${ORVANE_SOURCES} ${ORVANE_HOST_FONTS}/Font8x8.cpp ${ORVANE_HOST_FONTS}/Font8x16.cpp
                               ${ORVANE_HOST_FONTS}/FontTriplex.cpp)
target_include_directories(orvane_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${ORVANE_GENERATED_DIR})
# The program's own PNG writer (src/platform/VideoMemory.cpp); Windows has no libpng.
target_compile_definitions(orvane_core PUBLIC ORVANE_WITHOUT_LIBPNG WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(orvane_core PUBLIC gdi32 user32 winmm shell32 ole32 uuid)
include(cmake/Threads.cmake)

configure_file(${CMAKE_SOURCE_DIR}/src/platform/win32/orvane.rc.in ${CMAKE_BINARY_DIR}/generated/orvane.rc @ONLY)
add_executable(orvane WIN32 src/main.cpp ${CMAKE_BINARY_DIR}/generated/orvane.rc)
target_link_libraries(orvane PRIVATE orvane_core)
# One file that runs on any Windows: the C and C++ runtimes and the threads inside.
target_link_options(orvane PRIVATE -static -static-libgcc -static-libstdc++)

install(TARGETS orvane RUNTIME DESTINATION .)
install(FILES README.md NOTICE ${ORVANE_HOST_ICON} DESTINATION .)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME ORVANE)
set(CPACK_PACKAGE_VENDOR "ORVANE")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME orvane-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY ORVANE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "teaching tool for one-dimensional discrete dynamical systems")
set(CPACK_STRIP_FILES ON)
# A 64-bit installer for the 64-bit program (it installs into the 64-bit Program Files).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME ORVANE)
set(CPACK_NSIS_DISPLAY_NAME ORVANE)
set(CPACK_NSIS_MUI_ICON ${ORVANE_HOST_ICON})
set(CPACK_NSIS_MUI_UNIICON ${ORVANE_HOST_ICON})
set(CPACK_NSIS_INSTALLED_ICON_NAME orvane.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# Started from the Start menu, the program keeps its files in Documents\ORVANE.
set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\ORVANE.lnk' '$INSTDIR\\\\orvane.exe' '--desktop' '$INSTDIR\\\\orvane.exe' 0
  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\ORVANE (portugues).lnk' '$INSTDIR\\\\orvane.exe' '--desktop p' '$INSTDIR\\\\orvane.exe' 0")
set(CPACK_NSIS_DELETE_ICONS_EXTRA
    "Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\ORVANE.lnk'
  Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\ORVANE (portugues).lnk'")
include(CPack)
