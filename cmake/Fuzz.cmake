# libFuzzer targets. Configure a separate build with clang:
#   cmake -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPLOVAN_FUZZ=ON
#
# plovan_add_fuzzer(NAME SOURCES... [INCLUDES dirs...] [LIBS libs...])
# builds NAME with the code under test compiled into it, instrumented with
# ASan and UBSan (a finding stops the run), adds it to the target `fuzz`, and
# gives it a short CTest run (label Fuzz: `ctest -L Fuzz`) from an empty
# corpus. Long runs are started by hand: `NAME -max_total_time=1800 CORPUS`.
option(PLOVAN_FUZZ "Build the libFuzzer targets (clang)" OFF)
set(PLOVAN_FUZZ_RUNS 20000 CACHE STRING "Inputs each fuzz target's CTest run tries")

if(PLOVAN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PLOVAN_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_custom_target(fuzz)
endif()

function(plovan_add_fuzzer name)
  if(NOT PLOVAN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(FZ "" "" "SOURCES;INCLUDES;LIBS" ${ARGN})
  set(flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_executable(${name} ${FZ_SOURCES} ${FZ_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${FZ_INCLUDES})
  target_compile_options(${name} PRIVATE ${flags})
  target_link_options(${name} PRIVATE ${flags})
  target_link_libraries(${name} PRIVATE ${FZ_LIBS})
  add_dependencies(fuzz ${name})
  if(PLOVAN_TESTS)
    add_test(NAME fuzz.${name} COMMAND ${name} -runs=${PLOVAN_FUZZ_RUNS} -max_len=4096)
    set_tests_properties(fuzz.${name} PROPERTIES LABELS Fuzz TIMEOUT 300
                         ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endfunction()
