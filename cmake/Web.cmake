# The browser edition, configured with `emcmake cmake`: the program on the page backend
# (src/platform/web) compiled to WebAssembly, and the page around it, in the build
# folder. The window backend and libpng are left out; the fonts are converted by the
# font converter built for this machine with its own compiler.

set(ORVANE_FONT_VGA8 /usr/share/consolefonts/Uni2-VGA8.psf.gz CACHE FILEPATH "8-line console font (console-setup-linux)")
set(ORVANE_FONT_VGA16 /usr/share/consolefonts/Uni2-VGA16.psf.gz CACHE FILEPATH "16-line console font (console-setup-linux)")
set(ORVANE_FONT_ROMAN /usr/share/hershey-fonts/rowmant.jhf CACHE FILEPATH "Hershey Roman triplex font (hershey-fonts-data)")
set(ORVANE_FONT_GREEK /usr/share/hershey-fonts/greekc.jhf CACHE FILEPATH "Hershey Greek complex font (hershey-fonts-data)")
set(ORVANE_HOST_CXX c++ CACHE STRING "This machine's C++ compiler, for the font converter")

set(ORVANE_FONT_DIR ${CMAKE_BINARY_DIR}/generated/fonts)
set(ORVANE_FONT_CONVERTER ${CMAKE_BINARY_DIR}/host/orvane_fontconv)
file(MAKE_DIRECTORY ${ORVANE_FONT_DIR} ${CMAKE_BINARY_DIR}/host)
add_custom_command(
  OUTPUT ${ORVANE_FONT_CONVERTER}
  COMMAND ${ORVANE_HOST_CXX} -std=c++20 -O1 -I${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools/fontconv/FontConv.cpp
          ${CMAKE_SOURCE_DIR}/src/runtime/Cp437.cpp -lz -o ${ORVANE_FONT_CONVERTER}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/fontconv/FontConv.cpp ${CMAKE_SOURCE_DIR}/src/runtime/Cp437.cpp
  COMMENT "Building the font converter for this machine"
  VERBATIM)
add_custom_command(
  OUTPUT ${ORVANE_FONT_DIR}/Font8x8.cpp ${ORVANE_FONT_DIR}/Font8x16.cpp
  COMMAND ${ORVANE_FONT_CONVERTER} bitmaps ${ORVANE_FONT_VGA8} ${ORVANE_FONT_VGA16}
          ${ORVANE_FONT_DIR}/Font8x8.cpp ${ORVANE_FONT_DIR}/Font8x16.cpp
  DEPENDS ${ORVANE_FONT_CONVERTER} ${ORVANE_FONT_VGA8} ${ORVANE_FONT_VGA16}
  VERBATIM)
add_custom_command(
  OUTPUT ${ORVANE_FONT_DIR}/FontTriplex.cpp
  COMMAND ${ORVANE_FONT_CONVERTER} triplex ${ORVANE_FONT_ROMAN} ${ORVANE_FONT_GREEK} ${ORVANE_FONT_DIR}/FontTriplex.cpp
  DEPENDS ${ORVANE_FONT_CONVERTER} ${ORVANE_FONT_ROMAN} ${ORVANE_FONT_GREEK}
  VERBATIM)

file(GLOB_RECURSE ORVANE_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER ORVANE_WEB_SOURCES EXCLUDE REGEX "/src/platform/(sdl|win32)/")
# The page is the printer (src/platform/web/WebPrinter.cpp) and says which edition it is.
list(REMOVE_ITEM ORVANE_WEB_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/Printer.cpp
     ${CMAKE_SOURCE_DIR}/src/platform/Edition.cpp)
add_executable(orvane ${ORVANE_WEB_SOURCES} ${ORVANE_FONT_DIR}/Font8x8.cpp ${ORVANE_FONT_DIR}/Font8x16.cpp
               ${ORVANE_FONT_DIR}/FontTriplex.cpp)
target_include_directories(orvane PRIVATE ${CMAKE_SOURCE_DIR}/src ${ORVANE_GENERATED_DIR})
# ProgramExit unwinds to the entry point: exceptions on. Blocking waits give control to
# the browser (ASYNCIFY); the program's folder lives in IndexedDB (IDBFS).
target_compile_options(orvane PRIVATE -Wall -Wextra -fexceptions)
target_link_options(orvane PRIVATE
  -fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sEXIT_RUNTIME=1 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -sPRINTF_LONG_DOUBLE=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS']")

# Function names kept in the WebAssembly, for the browser's profiler
# (tools/web-measure.py profile); the code is the same.
option(ORVANE_WEB_PROFILING "Keep function names in orvane.wasm for profiling" OFF)
if(ORVANE_WEB_PROFILING)
  target_link_options(orvane PRIVATE --profiling-funcs)
endif()

# The icons of the page (favicon, app icons, a maskable one), drawn by tools/icon built
# for this machine.
set(ORVANE_ICON_TOOL ${CMAKE_BINARY_DIR}/host/orvane_icon)
set(ORVANE_WEB_ICONS ${CMAKE_BINARY_DIR}/icons/orvane-32.png ${CMAKE_BINARY_DIR}/icons/orvane-192.png
    ${CMAKE_BINARY_DIR}/icons/orvane-512.png ${CMAKE_BINARY_DIR}/icons/orvane-maskable-512.png)
set(ORVANE_ICON_TOOL_SOURCES ${CMAKE_SOURCE_DIR}/tools/icon/MakeIcon.cpp ${CMAKE_SOURCE_DIR}/src/platform/Icon.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/VideoMemory.cpp ${CMAKE_SOURCE_DIR}/src/platform/Files.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/SystemCalls.cpp ${CMAKE_SOURCE_DIR}/src/runtime/Cp437.cpp
    ${CMAKE_SOURCE_DIR}/src/runtime/ProgramExit.cpp
    ${ORVANE_FONT_DIR}/Font8x8.cpp ${ORVANE_FONT_DIR}/Font8x16.cpp ${ORVANE_FONT_DIR}/FontTriplex.cpp)
add_custom_command(
  OUTPUT ${ORVANE_ICON_TOOL}
  COMMAND ${ORVANE_HOST_CXX} -std=c++20 -O1 -I${CMAKE_SOURCE_DIR}/src -I${ORVANE_GENERATED_DIR} ${ORVANE_ICON_TOOL_SOURCES} -lpng -lz
          -o ${ORVANE_ICON_TOOL}
  DEPENDS ${ORVANE_ICON_TOOL_SOURCES}
  COMMENT "Building the icon painter for this machine"
  VERBATIM)
add_custom_command(
  OUTPUT ${ORVANE_WEB_ICONS}
  COMMAND ${ORVANE_ICON_TOOL} --web ${CMAKE_BINARY_DIR}/icons
  DEPENDS ${ORVANE_ICON_TOOL}
  VERBATIM)

# The page around the program, copied beside orvane.js and orvane.wasm on every build;
# then the service worker gets the build's version (a digest of the page's files) and
# the files get precompressed .gz (and .br) copies for servers that send them; last,
# orvane.html, the whole page in one file.
set(ORVANE_WEB_PAGE_DIR ${CMAKE_SOURCE_DIR}/src/platform/web/page)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(ORVANE_GZIP gzip)
find_program(ORVANE_BROTLI brotli)
add_custom_target(orvane_page ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ORVANE_WEB_PAGE_DIR}/index.html ${ORVANE_WEB_PAGE_DIR}/orvane-page.js
          ${ORVANE_WEB_PAGE_DIR}/orvane-touch.js ${ORVANE_WEB_PAGE_DIR}/orvane-page.css
          ${ORVANE_WEB_PAGE_DIR}/orvane.webmanifest ${CMAKE_BINARY_DIR}
  COMMAND ${CMAKE_COMMAND} -DPAGE=${CMAKE_BINARY_DIR} -DWORKER=${ORVANE_WEB_PAGE_DIR}/sw.js
          -DGZIP=${ORVANE_GZIP} -DBROTLI=${ORVANE_BROTLI} -P ${CMAKE_SOURCE_DIR}/cmake/WebPage.cmake
  # The one-file page, for opening from disk: everything above inside orvane.html.
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/one-file-page.py ${CMAKE_BINARY_DIR}
          ${CMAKE_BINARY_DIR}/orvane.html
  DEPENDS ${ORVANE_WEB_ICONS}
  VERBATIM)
add_dependencies(orvane_page orvane)
