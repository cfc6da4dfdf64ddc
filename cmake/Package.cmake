# The Debian package. After a build, in the build directory:
#   cpack -G DEB        makes orvane_<version>_<arch>.deb
# with what `cmake --install` puts in place, under /usr: the binary, the desktop entry,
# the icons, the man page, README, NOTICE, the copyright file and the changelog. Its
# dependencies come from the binary's shared libraries through dpkg-shlibdeps (Debian's
# dpkg-dev and file packages), and SDL 2, which the binary opens only when it opens a
# window, is named here. The man page and the changelog are compressed as Debian
# wants them (gzip -9n: no name, no time stamp), so that lintian finds nothing to say.

set(ORVANE_PACKAGE_CONTACT "ORVANE maintainers <orvane@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

# The changelog's one entry: this version, dated by SOURCE_DATE_EPOCH when it is set.
string(TIMESTAMP ORVANE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ORVANE_DEBIAN_DIR ${CMAKE_BINARY_DIR}/generated/debian)
configure_file(${CMAKE_SOURCE_DIR}/data/debian/changelog.in ${ORVANE_DEBIAN_DIR}/changelog @ONLY)
find_program(ORVANE_GZIP gzip REQUIRED)
set(ORVANE_DEBIAN_COMPRESSED ${ORVANE_DEBIAN_DIR}/changelog.gz ${ORVANE_DEBIAN_DIR}/orvane.6.gz)
add_custom_command(
  OUTPUT ${ORVANE_DEBIAN_COMPRESSED}
  COMMAND sh -c "${ORVANE_GZIP} -9n -c changelog >changelog.gz && ${ORVANE_GZIP} -9n -c '${ORVANE_GENERATED_DIR}/orvane.6' >orvane.6.gz"
  DEPENDS ${ORVANE_DEBIAN_DIR}/changelog ${ORVANE_GENERATED_DIR}/orvane.6
  WORKING_DIRECTORY ${ORVANE_DEBIAN_DIR}
  COMMENT "Compressing the man page and the changelog"
  VERBATIM)
add_custom_target(orvane_debian_docs ALL DEPENDS ${ORVANE_DEBIAN_COMPRESSED})
add_dependencies(orvane orvane_debian_docs)
install(FILES ${ORVANE_DEBIAN_DIR}/orvane.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${ORVANE_DEBIAN_DIR}/changelog.gz ${CMAKE_SOURCE_DIR}/data/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ORVANE_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "teaching tool for one-dimensional discrete dynamical systems")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "ORVANE draws bifurcation diagrams, Lyapunov exponents, time evolutions and\n"
       "first-return (cobweb) diagrams of seven maps x(t+1) = f(x(t)) on a 640x480,\n"
       "16-colour screen in its own window. Diagrams can be zoomed into with the\n"
       "keyboard, the numbers saved to data files and the screen printed on a PCL\n"
       "printer. Texts in English or Portuguese, with an on-line manual.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package that holds the SDL 2 library on this system (libsdl2-2.0-0 on Debian 12
# and Ubuntu), at the oldest release with every function the window uses
# (src/platform/sdl/SdlLibrary.h); dpkg-shlibdeps's findings are added after it.
set(ORVANE_SDL_PACKAGE libsdl2-2.0-0)
find_program(ORVANE_DPKG dpkg)
if(ORVANE_DPKG AND EXISTS "${SDL2_LIBDIR}/libSDL2-2.0.so.0")
  execute_process(COMMAND ${ORVANE_DPKG} -S "${SDL2_LIBDIR}/libSDL2-2.0.so.0"
                  OUTPUT_VARIABLE owner ERROR_QUIET RESULT_VARIABLE found)
  if(found EQUAL 0 AND owner MATCHES "^([a-z0-9.+-]+)[:,]")
    set(ORVANE_SDL_PACKAGE ${CMAKE_MATCH_1})
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${ORVANE_SDL_PACKAGE} (>= 2.0.18)")
# lp, for ORVANE_PRINTER=lp.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups-client)
# Stop with a clear message, rather than make a package without dependencies, when
# the tools dpkg-shlibdeps needs are missing.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/PackageTools.cmake)

include(CPack)
