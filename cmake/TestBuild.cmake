# plovan_finish_test_targets(): called once at the end of the top-level
# CMakeLists, when every target exists. Across all directories it
#
# - compiles the tests' common headers (GoogleTest and the standard library
#   parts most tests use) once per build, in the targets plovan_test_pch
#   and plovan_test_pch_qt, and lets every test program reuse it: parsing
#   gtest/gtest.h alone costs about three seconds per test file;
# - leaves the benchmark programs out of the default build when
#   PLOVAN_BENCHMARKS is off (the sanitizer build runs tests, not
#   measurements).
#
# Test programs are recognised by linking GoogleTest, benchmarks by linking
# Google Benchmark or by their _bench name, so no directory's own CMakeLists
# needs a line for either. A benchmark that CTest runs has "Slow" in its
# test's name, which the sanitizer run leaves out.
option(PLOVAN_BENCHMARKS "Build the benchmark programs" ON)
option(PLOVAN_TEST_PCH "Compile the tests' common headers once (precompiled header)" ON)

# The headers a forced include may safely put first in any test file: they
# depend on no macro of ours. No Windows or Qt header belongs here.
set(PLOVAN_TEST_PCH_HEADERS
  <gtest/gtest.h>
  <algorithm> <chrono> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <random> <sstream> <string> <thread> <vector>)
# The Qt backend's own tests (platform/qt/, the one place that includes Qt)
# add the Qt headers they share, which cost more than GoogleTest.
set(PLOVAN_QT_TEST_PCH_HEADERS
  <QGuiApplication> <QImage> <QKeyEvent> <QMouseEvent> <QRegion> <QWindow>)

set(PLOVAN_QT_DIR "${CMAKE_SOURCE_DIR}/platform/qt")

function(plovan_collect_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    plovan_collect_targets("${sub}" sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The header is compiled once for each set of code-generation flags the
# tests use (GCC refuses a header precompiled with other settings): plain
# test programs are built with -fPIE, those linking Qt with Qt's -fPIC.
function(plovan_add_test_pch_host name)
  set(src "${CMAKE_BINARY_DIR}/${name}.cpp")
  file(CONFIGURE OUTPUT "${src}" CONTENT "// Carries the tests' precompiled header.\n")
  add_executable(${name} "${src}")
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${ARGN})
  set(headers ${PLOVAN_TEST_PCH_HEADERS})
  if(ARGN)
    list(APPEND headers ${PLOVAN_QT_TEST_PCH_HEADERS})
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# True when every source of target lies under platform/qt/.
function(plovan_sources_in_qt target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(inside TRUE)
  foreach(src ${sources})
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY "${dir}" NORMALIZE)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${src}" generated)
    cmake_path(IS_PREFIX PLOVAN_QT_DIR "${src}" in_qt)
    if(NOT generated AND NOT in_qt)
      set(inside FALSE)
    endif()
  endforeach()
  set(${out} ${inside} PARENT_SCOPE)
endfunction()

function(plovan_use_test_pch target libs)
  if(NOT "Qt6::Gui" IN_LIST libs)
    target_precompile_headers(${target} REUSE_FROM plovan_test_pch)
    return()
  endif()
  # Other tests that link Qt would need a host of their own without the Qt
  # headers; until one exists they parse their headers themselves.
  plovan_sources_in_qt(${target} in_qt)
  if(in_qt)
    target_precompile_headers(${target} REUSE_FROM plovan_test_pch_qt)
  endif()
endfunction()

function(plovan_finish_test_targets)
  if(NOT PLOVAN_TESTS)
    return()
  endif()
  plovan_collect_targets("${CMAKE_SOURCE_DIR}" targets)
  if(PLOVAN_TEST_PCH)
    plovan_add_test_pch_host(plovan_test_pch)
    plovan_add_test_pch_host(plovan_test_pch_qt Qt6::Gui)
  endif()
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(NOT libs)
      set(libs "")
    endif()
    if("GTest::gtest" IN_LIST libs OR "GTest::gtest_main" IN_LIST libs)
      if(PLOVAN_TEST_PCH)
        plovan_use_test_pch(${target} "${libs}")
      endif()
    elseif(target MATCHES "_bench$" OR "benchmark::benchmark" IN_LIST libs
           OR "benchmark::benchmark_main" IN_LIST libs)
      if(NOT PLOVAN_BENCHMARKS)
        set_property(TARGET ${target} PROPERTY EXCLUDE_FROM_ALL TRUE)
      endif()
    endif()
  endforeach()
endfunction()
