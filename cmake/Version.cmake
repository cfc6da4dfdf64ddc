# The version is written once, in project(VERSION): the header runtime/Version.h and the
# man page are made from it in the build folder, and the package takes PROJECT_VERSION.
set(ORVANE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/Version.h.in ${ORVANE_GENERATED_DIR}/runtime/Version.h @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/orvane.6 ${ORVANE_GENERATED_DIR}/orvane.6 @ONLY)
