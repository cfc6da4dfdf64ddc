# The built-in fonts: a host converter (tools/fontconv) turns Debian's console fonts and
# Hershey fonts into C++ sources in the build directory. Defines ORVANE_FONT_SOURCES, the
# generated sources to compile into the library.

# Where Debian's packages put the fonts.
set(ORVANE_FONT_VGA8 /usr/share/consolefonts/Uni2-VGA8.psf.gz CACHE FILEPATH "8-line console font (console-setup-linux)")
set(ORVANE_FONT_VGA16 /usr/share/consolefonts/Uni2-VGA16.psf.gz CACHE FILEPATH "16-line console font (console-setup-linux)")
set(ORVANE_FONT_ROMAN /usr/share/hershey-fonts/rowmant.jhf CACHE FILEPATH "Hershey Roman triplex font (hershey-fonts-data)")
set(ORVANE_FONT_GREEK /usr/share/hershey-fonts/greekc.jhf CACHE FILEPATH "Hershey Greek complex font (hershey-fonts-data)")

foreach(font ORVANE_FONT_VGA8 ORVANE_FONT_VGA16)
  if(NOT EXISTS "${${font}}")
    message(FATAL_ERROR "Font file ${${font}} not found: install the Debian package console-setup-linux "
                        "(sudo apt-get install console-setup-linux)")
  endif()
endforeach()
foreach(font ORVANE_FONT_ROMAN ORVANE_FONT_GREEK)
  if(NOT EXISTS "${${font}}")
    message(FATAL_ERROR "Font file ${${font}} not found: install the Debian package hershey-fonts-data "
                        "(sudo apt-get install hershey-fonts-data)")
  endif()
endforeach()

find_package(ZLIB REQUIRED)

add_executable(orvane_fontconv ${CMAKE_SOURCE_DIR}/tools/fontconv/FontConv.cpp ${CMAKE_SOURCE_DIR}/src/runtime/Cp437.cpp)
target_include_directories(orvane_fontconv PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(orvane_fontconv PRIVATE ZLIB::ZLIB)

set(ORVANE_FONT_DIR ${CMAKE_BINARY_DIR}/generated/fonts)
file(MAKE_DIRECTORY ${ORVANE_FONT_DIR})

add_custom_command(
  OUTPUT ${ORVANE_FONT_DIR}/Font8x8.cpp ${ORVANE_FONT_DIR}/Font8x16.cpp
  COMMAND orvane_fontconv bitmaps ${ORVANE_FONT_VGA8} ${ORVANE_FONT_VGA16}
          ${ORVANE_FONT_DIR}/Font8x8.cpp ${ORVANE_FONT_DIR}/Font8x16.cpp
  DEPENDS orvane_fontconv ${ORVANE_FONT_VGA8} ${ORVANE_FONT_VGA16}
  COMMENT "Converting the 8x8 and 8x16 console fonts"
  VERBATIM)
add_custom_command(
  OUTPUT ${ORVANE_FONT_DIR}/FontTriplex.cpp
  COMMAND orvane_fontconv triplex ${ORVANE_FONT_ROMAN} ${ORVANE_FONT_GREEK} ${ORVANE_FONT_DIR}/FontTriplex.cpp
  DEPENDS orvane_fontconv ${ORVANE_FONT_ROMAN} ${ORVANE_FONT_GREEK}
  COMMENT "Converting the Triplex stroke font"
  VERBATIM)

set(ORVANE_FONT_SOURCES
    ${ORVANE_FONT_DIR}/Font8x8.cpp
    ${ORVANE_FONT_DIR}/Font8x16.cpp
    ${ORVANE_FONT_DIR}/FontTriplex.cpp)
