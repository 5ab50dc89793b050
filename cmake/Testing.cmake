# GoogleTest from Debian's source tree, and kova_add_test().
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
enable_testing()

# With KOVA_REQUIRE_ALL (the test command sets it) every part the tests need
# must be there: a missing one stops the configuration instead of leaving its
# tests out, and no exit status counts as a skip.
if(DEFINED ENV{KOVA_REQUIRE_ALL} AND "$ENV{KOVA_REQUIRE_ALL}" STREQUAL "1")
  set(kova_require_all_default ON)
else()
  set(kova_require_all_default OFF)
endif()
option(KOVA_REQUIRE_ALL "Fail the configuration when a part the tests need is missing" ${kova_require_all_default})

# kova_part_missing(what): a part is not there; its tests are left out.
function(kova_part_missing what)
  if(KOVA_REQUIRE_ALL)
    message(FATAL_ERROR "Required for the tests but missing: ${what}")
  endif()
  message(STATUS "Left out, as it is missing: ${what}")
endfunction()

# A test program whose tests passed but some skipped exits with this status,
# and CTest counts it as skipped, not passed; with KOVA_REQUIRE_ALL=1 (CI) a
# skip fails the program instead (testing/gtest_main.cpp).
set(KOVA_SKIP_EXIT_CODE 77)
add_library(kova_gtest_main STATIC ${CMAKE_CURRENT_LIST_DIR}/../testing/gtest_main.cpp)
target_link_libraries(kova_gtest_main PUBLIC GTest::gmock GTest::gtest)
target_compile_definitions(kova_gtest_main PRIVATE KOVA_SKIP_EXIT_CODE=${KOVA_SKIP_EXIT_CODE})

# kova_add_test(NAME name SOURCES ... [LIBS ...] [LABELS ...])
# One test program is one CTest test. Windows programs run under Wine through
# the cross-compiling emulator (scripts/wine-run), with the working directory
# set to the program folder of the build.
function(kova_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} kova_gtest_main)
  if(KOVA_WINDOWS)
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1 WORKING_DIRECTORY ${KOVA_BIN_DIR})
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT 600)
  if(NOT KOVA_REQUIRE_ALL)
    set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE ${KOVA_SKIP_EXIT_CODE})
  endif()
endfunction()
