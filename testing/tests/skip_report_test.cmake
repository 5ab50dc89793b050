# Runs the skip probe in each situation and checks the exit status CTest
# reads: skips alone give the skip status, KOVA_REQUIRE_ALL turns them into a
# failure, a failure is never reported as a skip, and no skip means success.
# expect_status(STATUS DESCRIPTION [ENV var=value|--unset=var ...] [ARGS ...])
function(expect_status expected description)
  cmake_parse_arguments(R "" "" "ENV;ARGS" ${ARGN})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${R_ENV} ${PROBE} --gtest_brief=1 ${R_ARGS}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL expected)
    message(FATAL_ERROR "${description}: exit status ${status}, expected ${expected}\n${out}${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

expect_status(${SKIP_CODE} "a skip" ENV --unset=KOVA_REQUIRE_ALL --unset=KOVA_SKIP_PROBE_FAIL)
if(NOT last_output MATCHES "\\[  SKIPPED \\] SkipProbe\\.Skips \\(reported as a skip\\): nothing to test here")
  message(FATAL_ERROR "the skip is not named with its reason:\n${last_output}")
endif()
expect_status(1 "a skip with KOVA_REQUIRE_ALL=1" ENV KOVA_REQUIRE_ALL=1 --unset=KOVA_SKIP_PROBE_FAIL)
expect_status(${SKIP_CODE} "a skip with KOVA_REQUIRE_ALL=0" ENV KOVA_REQUIRE_ALL=0 --unset=KOVA_SKIP_PROBE_FAIL)
expect_status(1 "a failure beside a skip" ENV --unset=KOVA_REQUIRE_ALL KOVA_SKIP_PROBE_FAIL=1)
expect_status(0 "no skip" ENV KOVA_REQUIRE_ALL=1 --unset=KOVA_SKIP_PROBE_FAIL ARGS --gtest_filter=SkipProbe.Passes)
