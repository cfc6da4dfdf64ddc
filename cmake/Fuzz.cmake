# libFuzzer targets (clang only), built with AddressSanitizer and UndefinedBehaviorSanitizer:
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DORVANE_FUZZ=ON
# Every object of the program is instrumented for coverage; the targets are
#   orvane_fuzz_program     the whole program driven by keys
#   orvane_fuzz_number      the number editor and the text-to-number conversion
#   orvane_fuzz_keyscript   the headless key-script parser
# fuzz/run.sh runs them (see README, "Fuzzing").
option(ORVANE_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(ORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORVANE_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)

  function(orvane_add_fuzz_targets)
    foreach(target program number keyscript)
      set(sources)
      if(target STREQUAL program)
        set(sources ${CMAKE_SOURCE_DIR}/fuzz/WholeProgramFuzzer.cpp)
      elseif(target STREQUAL number)
        set(sources ${CMAKE_SOURCE_DIR}/fuzz/NumberFuzzer.cpp ${CMAKE_SOURCE_DIR}/tests/support/Harness.cpp)
      else()
        set(sources ${CMAKE_SOURCE_DIR}/fuzz/KeyScriptFuzzer.cpp)
      endif()
      add_executable(orvane_fuzz_${target} ${sources})
      target_include_directories(orvane_fuzz_${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/fuzz)
      target_link_libraries(orvane_fuzz_${target} PRIVATE orvane_core)
      target_link_options(orvane_fuzz_${target} PRIVATE -fsanitize=fuzzer)
    endforeach()
  endfunction()
  # The targets need orvane_core, which is defined further on.
  cmake_language(DEFER CALL orvane_add_fuzz_targets)
endif()
