# Read by cpack before it makes a package: the Debian package needs dpkg-shlibdeps
# (dpkg-dev) and file to find the binary's dependencies.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(ORVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(ORVANE_FILE file)
  if(NOT ORVANE_DPKG_SHLIBDEPS OR NOT ORVANE_FILE)
    message(FATAL_ERROR "The Debian package needs dpkg-shlibdeps and file: "
                        "sudo apt-get install dpkg-dev file")
  endif()
endif()
