# Compiler flags that depend on the target processor, and the choice of the arithmetic
# behind Extended (src/runtime/Extended.h).
#
# x86-64: SSE3's truncating store (fisttp) makes every Extended-to-integer conversion
# one instruction; without it the compiler reloads the x87 control word each time.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  add_compile_options(-march=x86-64-v2)
endif()
# Every double operation rounds on its own, as on x86-64 (no fused multiply-add), so
# double results and the software Extended's double-double steps agree on every target.
add_compile_options(-ffp-contract=off)

# Extended is long double where that is the x87 format and SoftExtended elsewhere; this
# forces SoftExtended on x86 too.
option(ORVANE_SOFT_EXTENDED "Compute Extended in software even where long double is the x87 format" OFF)
if(ORVANE_SOFT_EXTENDED)
  add_compile_definitions(ORVANE_SOFT_EXTENDED)
endif()

# A second program, orvane_soft, built from the same sources with SoftExtended, for the
# tests that compare the two arithmetics (x86 only: there the other one is the x87).
function(orvane_add_soft_extended_build)
  if(NOT ORVANE_TESTS OR ORVANE_SOFT_EXTENDED OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
    return()
  endif()
  add_library(orvane_core_soft STATIC ${ORVANE_SOURCES} ${ORVANE_FONT_SOURCES})
  target_include_directories(orvane_core_soft PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(orvane_core_soft PUBLIC ORVANE_SOFT_EXTENDED)
  target_link_libraries(orvane_core_soft PUBLIC PkgConfig::SDL2 PNG::PNG)
  add_executable(orvane_soft ${CMAKE_SOURCE_DIR}/src/main.cpp)
  target_link_libraries(orvane_soft PRIVATE orvane_core_soft)
endfunction()
