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
# The tests and benchmarks check the program against the x87's long double; with the
# software Extended alone (forced, or on other processors) they are left out.
if(ORVANE_SOFT_EXTENDED OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
  if(ORVANE_TESTS OR ORVANE_BENCHMARKS)
    message(STATUS "Extended is computed in software: the tests and benchmarks, written against the x87's long double, are not built")
  endif()
  set(ORVANE_TESTS OFF)
  set(ORVANE_BENCHMARKS OFF)
endif()

# A second program, orvane_soft, built from the same sources with SoftExtended, for the
# tests that compare the two arithmetics (x86 only: there the other one is the x87), and
# a third, orvane_soft64, whose long double is a double (-mlong-double-64).
function(orvane_add_soft_extended_build)
  if(NOT ORVANE_TESTS OR ORVANE_SOFT_EXTENDED OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
    return()
  endif()
  # orvane_core's sources, include folders and libraries, with SoftExtended.
  get_target_property(sources orvane_core SOURCES)
  get_target_property(includes orvane_core INCLUDE_DIRECTORIES)
  get_target_property(libraries orvane_core LINK_LIBRARIES)
  add_library(orvane_core_soft STATIC ${sources})
  target_include_directories(orvane_core_soft PUBLIC ${includes})
  target_compile_definitions(orvane_core_soft PUBLIC ORVANE_SOFT_EXTENDED)
  target_link_libraries(orvane_core_soft PUBLIC ${libraries})
  add_executable(orvane_soft ${CMAKE_SOURCE_DIR}/src/main.cpp)
  target_link_libraries(orvane_soft PRIVATE orvane_core_soft)
  # The same with long double as narrow as a double, as MSVC and ARM macOS have it: the
  # software Extended on its own, with constants converted from their text.
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_library(orvane_core_soft64 STATIC ${sources})
    target_include_directories(orvane_core_soft64 PUBLIC ${includes})
    target_compile_options(orvane_core_soft64 PUBLIC -mlong-double-64)
    target_link_libraries(orvane_core_soft64 PUBLIC ${libraries})
    add_executable(orvane_soft64 ${CMAKE_SOURCE_DIR}/src/main.cpp)
    target_link_libraries(orvane_soft64 PRIVATE orvane_core_soft64)
  endif()
endfunction()
