# Runs inside ctest, included from the test file of a directory: lists the
# suites of one GoogleTest executable and adds a test for each. The list is
# kept beside the executable until the executable changes.
# Set by the includer: lx_target, lx_executable, lx_workdir, lx_labels, lx_lock.

if(NOT EXISTS "${lx_executable}")
  add_test("${lx_target}_NOT_BUILT" "${lx_target}_NOT_BUILT")
  return()
endif()

set(list_file "${lx_executable}.suites")
if(NOT EXISTS "${list_file}" OR "${lx_executable}" IS_NEWER_THAN "${list_file}")
  execute_process(COMMAND "${lx_executable}" --gtest_list_tests
    WORKING_DIRECTORY "${lx_workdir}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${lx_executable} --gtest_list_tests failed (${result}):\n${listing}${errors}")
  endif()
  # Suite lines start in the first column and end their name with a dot;
  # test lines are indented.
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ .][^ .]*)\\.")
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  string(REPLACE ";" "\n" content "${suites}")
  file(WRITE "${list_file}" "${content}\n")
endif()

file(STRINGS "${list_file}" suites)
foreach(suite IN LISTS suites)
  set(name "${lx_target}:${suite}")
  add_test("${name}" "${lx_executable}" "--gtest_filter=${suite}.*")
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${lx_workdir}" LABELS "${lx_labels}")
  if(lx_lock)
    # Suites that share a lock run one after another: they start first, so
    # that their chain runs beside the others rather than alone at the end
    # (ctest starts the costlier tests first; once it has timed a run, its
    # own record of each test's time takes over).
    set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK "${lx_lock}" COST 1000)
  endif()
endforeach()
