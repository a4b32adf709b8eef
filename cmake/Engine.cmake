# Helpers shared by the areas' CMakeLists.

# lx_add_to_unit_tests(target): unit_tests builds what the unit-labelled tests
# run and nothing else (no benchmarks, no end-to-end-only tools).
function(lx_add_to_unit_tests target)
  if(NOT TARGET unit_tests)
    add_custom_target(unit_tests)
  endif()
  add_dependencies(unit_tests ${target})
endfunction()

# lx_add_test(name DIRS dir... DEPS target... [LOCK resource] [COST seconds]
#             [GTEST_MAIN] [FOLDER_BATCHES] [ENVIRONMENT runtime|engine])
# One GoogleTest executable of the test folders (one an engine area) whose
# tests need the same start-up, registered with CTest. Executables that share
# a LOCK (a display server, say) never run their tests at the same time.
# GTEST_MAIN: GoogleTest's own entry, for areas below the engine (whose entry
# starts the engine's allocator). ENVIRONMENT: what start-up makes first, from
# tests/support: the roots of the script runtime, or those and every layer's
# services (which links the whole engine). The unity batches run across the
# folders: the test files of one executable share most of their headers and
# the templates those instantiate, which each batch compiles once.
# FOLDER_BATCHES: batches of one folder's files only, for executables whose
# folders' files declare the same names at file scope. COST: about how long
# the executable runs under the sanitizers.
function(lx_add_test name)
  cmake_parse_arguments(ARG "GTEST_MAIN;FOLDER_BATCHES" "LOCK;ENVIRONMENT;COST" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    if(ARG_FOLDER_BATCHES)
      lx_batch_by_folder(${name} ${dir} ${found})
    endif()
    list(APPEND sources ${found})
  endforeach()
  lx_keep_selected_suites(${sources})
  if(ARG_ENVIRONMENT STREQUAL "runtime")
    list(APPEND ARG_DEPS lx_test_runtime_environment)
  elseif(ARG_ENVIRONMENT STREQUAL "engine")
    list(APPEND ARG_DEPS lx_test_engine_environment lx_engine)
  elseif(ARG_ENVIRONMENT)
    message(FATAL_ERROR "lx_add_test(${name}): no environment ${ARG_ENVIRONMENT}")
  endif()
  add_executable(${name} ${sources})
  if(ARG_GTEST_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} lx_test_main GTest::gtest)
  endif()
  if(ARG_FOLDER_BATCHES)
    set_target_properties(${name} PROPERTIES UNITY_BUILD_MODE GROUP)
  endif()
  # GoogleTest and the standard headers, parsed once for every test target.
  target_precompile_headers(${name} REUSE_FROM lx_test_main)
  # Fixtures are found from the source tree, whatever paths the compiler was given.
  target_compile_definitions(${name} PRIVATE LX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  lx_add_whole_tests(${name} LABELS unit LOCK "${ARG_LOCK}" COST "${ARG_COST}")
  lx_add_to_unit_tests(${name})
endfunction()

# lx_batch_by_folder(target dir source...)
# Unity batches of one folder's files only: the file-scope names of two
# areas' tests never meet in one translation unit.
function(lx_batch_by_folder target dir)
  set(index 0)
  foreach(source IN LISTS ARGN)
    math(EXPR batch "${index} / ${CMAKE_UNITY_BUILD_BATCH_SIZE}")
    string(MAKE_C_IDENTIFIER "${target}_${dir}_${batch}" group)
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${group})
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

# lx_keep_selected_suites(source...)
# With LX_TEST_SUITES set (a pattern of suite names), the files whose tests
# all lie in other suites stay listed but are not compiled: a tree that runs
# a few suites builds only their files and the helpers beside them.
function(lx_keep_selected_suites)
  if(NOT LX_TEST_SUITES)
    return()
  endif()
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} tests REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    set(selected ${tests})
    list(FILTER selected INCLUDE REGEX "^[A-Z_]+\\((${LX_TEST_SUITES}),")
    if(tests AND NOT selected)
      set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
    endif()
  endforeach()
endfunction()

# lx_add_whole_tests(target LABELS label... [LOCK resource] [COST seconds])
# Two CTest tests of the whole executable, each in one process: its tests in
# their order (label ordered, which the test command leaves out), and
# shuffled (GoogleTest prints the seed, which --gtest_random_seed takes to run
# that order again). Every test leaves the process as it found it, so the
# order never matters.
function(lx_add_whole_tests target)
  cmake_parse_arguments(ARG "" "LOCK;COST" "LABELS" ${ARGN})
  add_test(NAME ${target} COMMAND ${target})
  add_test(NAME ${target}:shuffled COMMAND ${target} --gtest_shuffle)
  set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS};ordered")
  set_tests_properties(${target}:shuffled PROPERTIES LABELS "${ARG_LABELS}")
  foreach(name ${target} ${target}:shuffled)
    set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # ctest starts the costlier tests first, until it has timed a run and its
    # own record of each test's time takes over: so that the last to start
    # are short ones, the long ones give an estimate.
    if(ARG_COST)
      set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
    endif()
    if(ARG_LOCK)
      # Tests that share a lock run one after another: they start first, so
      # that their chain runs beside the others rather than alone at the end.
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${ARG_LOCK} COST 1000)
    endif()
  endforeach()
endfunction()

# lx_add_fuzz(name SOURCE file DEPS target...)
# A fuzz harness: a libFuzzer target under LX_FUZZ, otherwise a test that
# replays the committed corpus in tests/fuzz/corpus/<name>.
function(lx_add_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPS" ${ARGN})
  set(target fuzz_${name})
  if(LX_FUZZ)
    add_executable(${target} ${ARG_SOURCE})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    return()
  endif()
  add_executable(${target} ${ARG_SOURCE})
  target_link_libraries(${target} PRIVATE lx_fuzz_replay_main ${ARG_DEPS})
  add_test(NAME ${target} COMMAND ${target} ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  set_tests_properties(${target} PROPERTIES LABELS "unit;fuzz")
  lx_add_to_unit_tests(${target})
endfunction()
