# The Debian package. After a build, in the build directory:
#   cpack -G DEB        makes orvane_<version>_<arch>.deb
# with what `cmake --install` puts in place, under /usr: the binary, the desktop entry,
# the icons, the man page, README and NOTICE. Its dependencies come from the binary's
# shared libraries through dpkg-shlibdeps (Debian's dpkg-dev and file packages).

set(ORVANE_PACKAGE_CONTACT "ORVANE maintainers <orvane@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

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
# lp, for ORVANE_PRINTER=lp.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups-client)
# Stop with a clear message, rather than make a package without dependencies, when
# the tools dpkg-shlibdeps needs are missing.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/PackageTools.cmake)

include(CPack)
