# The program's icon for the desktop: tools/icon draws it (the same drawing as the
# window's icon, src/platform/Icon.cpp) into a hicolor icon theme tree in the build
# directory, PNG at the usual sizes and an SVG, installed under share/icons/hicolor; and
# the Windows edition's icon file (generated/icons/orvane.ico).
# Needs the orvane_core and orvane targets.

set(ORVANE_ICON_SIZES 16 22 24 32 48 64 128 256)
set(ORVANE_ICON_DIR ${CMAKE_BINARY_DIR}/generated/icons/hicolor)

set(ORVANE_ICON_FILES ${ORVANE_ICON_DIR}/scalable/apps/orvane.svg)
foreach(size ${ORVANE_ICON_SIZES})
  list(APPEND ORVANE_ICON_FILES ${ORVANE_ICON_DIR}/${size}x${size}/apps/orvane.png)
endforeach()

add_executable(orvane_icon ${CMAKE_SOURCE_DIR}/tools/icon/MakeIcon.cpp)
target_link_libraries(orvane_icon PRIVATE orvane_core)
add_custom_command(
  OUTPUT ${ORVANE_ICON_FILES} ${CMAKE_BINARY_DIR}/generated/icons/orvane.ico
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/icons
  COMMAND orvane_icon --ico ${CMAKE_BINARY_DIR}/generated/icons/orvane.ico ${ORVANE_ICON_DIR} ${ORVANE_ICON_SIZES}
  DEPENDS orvane_icon
  COMMENT "Drawing the icons"
  VERBATIM)
add_custom_target(orvane_icons ALL DEPENDS ${ORVANE_ICON_FILES})
# Building the program builds its icons, so that `cmake --install` after
# `cmake --build --target orvane` (as run.sh builds) finds them.
add_dependencies(orvane orvane_icons)

install(DIRECTORY ${ORVANE_ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
