# Lists the cases of one test program that holds several test files (korvane_tests) and writes
# them for ctest, each under the name it would have in a program of its own file:
# <prefix>_<file>.<Suite>.<Case>. Included by ctest when the program is newer than the list.
#   PROGRAM     the test program
#   UNITS       <file base>=<prefix>_<file base>;... for every test file linked into it
#   CTEST_FILE  the list to write
#   GTEST_SCRIPT  CMake's GoogleTestAddTests.cmake
#   WORKING_DIRECTORY, TIMEOUT   as for gtest_discover_tests
#   RUNNER      when given, one entry per file instead, <prefix>_<file>, that runs the file's
#               cases in one process through this script (cmake/run_test_file.sh); a
#               scenario file (scenario_*) gets one such entry per case,
#               <prefix>_<file>.<Suite>.<Case>; the files of a program without OpenGL go in
#               groups of up to GROUP files (default 1), one entry and process per group, named
#               <prefix>_<file>+<file>+... (without "_test")
#   ALONE       with RUNNER and GROUP: a regular expression; a file whose base name
#               (turn_table_test) it matches keeps an entry of its own, <prefix>_<file>, that
#               ctest starts first (COST 2000)
#   SOURCE_DIR  the tree's top, where the headers a test file includes ("tests/...") are found
#   COMPILED_IN the folders a compiler may have run in (the build's top, the program's folder):
#               a file the compiler was given by a relative path (the compiler cache makes the
#               paths under its base folder relative) names itself relative to one of them
# Labels by what a file's cases do (korvane_test_kind, cmake/test_kind.cmake): "scenario"
# (scenario_*: they play the whole program), "program" (another file that starts whole programs)
# and "sampled" (a file whose cases the sanitizer build cuts or changes); the rest carry none.
# CI's plain stage runs the labelled ones (-L), its sanitizer stage all but the first two (-LE).
# The names, the filter each case runs with and its properties come from CMake's own GoogleTest
# discovery, called once per file with that file's cases as the filter.
include("${CMAKE_CURRENT_LIST_DIR}/test_kind.cmake")

function(korvane_discover_tests)
  cmake_parse_arguments("" "" "PROGRAM;CTEST_FILE;GTEST_SCRIPT;WORKING_DIRECTORY;TIMEOUT;RUNNER;GROUP;ALONE;SOURCE_DIR"
                        "UNITS;COMPILED_IN" ${ARGN})
  set(PROGRAM "${_PROGRAM}")
  set(UNITS "${_UNITS}")
  set(CTEST_FILE "${_CTEST_FILE}")
  set(WORKING_DIRECTORY "${_WORKING_DIRECTORY}")
  set(TIMEOUT "${_TIMEOUT}")
  include("${_GTEST_SCRIPT}")
  if(NOT COMMAND gtest_discover_tests_impl)
    message(FATAL_ERROR "discover_tests.cmake: this CMake has no gtest_discover_tests_impl")
  endif()

  # Which file defines each case: gtest writes it into the JSON list.
  set(json_file "${CTEST_FILE}.json")
  execute_process(
    COMMAND "${PROGRAM}" --gtest_list_tests "--gtest_output=json:${json_file}"
    WORKING_DIRECTORY "${WORKING_DIRECTORY}" TIMEOUT ${TIMEOUT}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT EXISTS "${json_file}")
    message(FATAL_ERROR "Listing the tests of ${PROGRAM} failed (${result}):\n${output}")
  endif()
  file(READ "${json_file}" json)
  file(REMOVE "${json_file}")

  foreach(unit IN LISTS UNITS)
    string(REGEX REPLACE "=.*" "" base "${unit}")
    list(APPEND bases ${base})
    set(filter_${base})
  endforeach()
  string(JSON suites LENGTH "${json}" testsuites)
  if(suites GREATER 0)
    math(EXPR last_suite "${suites} - 1")
    foreach(s RANGE ${last_suite})
      string(JSON suite GET "${json}" testsuites ${s} name)
      string(JSON cases LENGTH "${json}" testsuites ${s} testsuite)
      math(EXPR last_case "${cases} - 1")
      foreach(c RANGE ${last_case})
        string(JSON case GET "${json}" testsuites ${s} testsuite ${c} name)
        string(JSON file GET "${json}" testsuites ${s} testsuite ${c} file)
        get_filename_component(base "${file}" NAME_WE)
        if(NOT base IN_LIST bases)
          message(FATAL_ERROR "${suite}.${case} of ${PROGRAM} is defined in ${file}, "
                              "which is not one of the program's *_test.cpp files")
        endif()
        list(APPEND filter_${base} "${suite}.${case}")
        if(NOT DEFINED kind_${base})
          set(source "${file}")
          if(NOT IS_ABSOLUTE "${source}")
            foreach(dir IN LISTS _COMPILED_IN)
              if(EXISTS "${dir}/${file}")
                set(source "${dir}/${file}")
                break()
              endif()
            endforeach()
          endif()
          if(NOT IS_ABSOLUTE "${source}" OR NOT EXISTS "${source}")
            message(FATAL_ERROR "${suite}.${case} of ${PROGRAM}: its file ${file} is not found, "
                                "so its label cannot be read")
          endif()
          korvane_test_kind("${source}" "${_SOURCE_DIR}" kind_${base})
        endif()
      endforeach()
    endforeach()
  endif()

  set(parts)
  # The files that share entries (RUNNER and GROUP above 1): their names, bases and filters.
  set(grouped_names)
  set(grouped_bases)
  set(grouped_filters)
  foreach(unit IN LISTS UNITS)
    string(REGEX REPLACE "=.*" "" base "${unit}")
    string(REGEX REPLACE ".*=" "" name "${unit}")
    if(NOT filter_${base})
      continue()  # a file without cases
    endif()
    list(JOIN filter_${base} ":" filter)
    # The long tests that play the whole program (scenario_*_test.cpp) carry the label
    # "scenario" and a high cost, so ctest starts them first and they run beside the rest; a case
    # of its own may take up to 15 minutes on a loaded machine.
    set(properties)
    set(case_properties)
    if(base MATCHES "^scenario_")
      set(properties LABELS scenario COST 1000)
      set(case_properties TIMEOUT 900)
    elseif(kind_${base})
      set(properties LABELS ${kind_${base}})
    endif()
    if(_RUNNER AND base MATCHES "^scenario_")
      # A scenario's cases take a minute or two each (more under the sanitizers): one entry per
      # case lets them run side by side, so the longest file does not set the run's length.
      foreach(case IN LISTS filter_${base})
        korvane_runner_entry(parts "${name}.${case}" "${case}" "${properties}")
      endforeach()
      continue()
    endif()
    if(_RUNNER AND _GROUP GREATER 1 AND _ALONE AND base MATCHES "${_ALONE}")
      # A file whose cases take minutes (cmake/korvane.cmake, KORVANE_TEST_ALONE) would hold its
      # group's entry past the others; alone and started before the scenarios it runs beside
      # the rest instead of ending the run.
      korvane_runner_entry(parts "${name}" "${filter}" "COST 2000 ${properties}")
      continue()
    endif()
    if(_RUNNER AND _GROUP GREATER 1 AND NOT kind_${base})
      list(APPEND grouped_names "${name}")
      list(APPEND grouped_bases "${base}")
      list(APPEND grouped_filters "${filter}")
      continue()
    endif()
    if(_RUNNER)
      korvane_runner_entry(parts "${name}" "${filter}" "${properties}")
      continue()
    endif()
    set(part "${CTEST_FILE}.${name}")
    set(flush_tests_MODE WRITE)
    gtest_discover_tests_impl(
      TEST_EXECUTABLE "${PROGRAM}" TEST_WORKING_DIR "${WORKING_DIRECTORY}"
      TEST_PREFIX "${name}." TEST_FILTER "${filter}" TEST_LIST "${name}_TESTS"
      CTEST_FILE "${part}" TEST_DISCOVERY_TIMEOUT ${TIMEOUT} TEST_PROPERTIES ${properties} ${case_properties})
    file(READ "${part}" text)
    file(REMOVE "${part}")
    string(APPEND parts "${text}")
  endforeach()
  # A process of a test program costs about half a CPU-second before its first case under the
  # sanitizers, more than most files' cases take: the files of a program without OpenGL share
  # one, GROUP at a time. An entry of several files is named by the first one and the others'
  # own part: app_board2d_events+file_panel+game_commands.
  list(LENGTH grouped_names count)
  set(first 0)
  while(first LESS count)
    math(EXPR last "${first} + ${_GROUP} - 1")
    if(last GREATER_EQUAL count)
      math(EXPR last "${count} - 1")
    endif()
    list(GET grouped_names ${first} name)
    set(filter)
    foreach(i RANGE ${first} ${last})
      list(GET grouped_filters ${i} part)
      list(APPEND filter "${part}")
      if(i GREATER first)
        list(GET grouped_bases ${i} base)
        string(REGEX REPLACE "_test$" "" base "${base}")
        string(REGEX REPLACE "_test$" "" name "${name}")
        string(APPEND name "+${base}")
      endif()
    endforeach()
    list(JOIN filter ":" filter)
    # A group takes minutes under the sanitizers: started early (after the scenarios), it does
    # not end the run alone on many cores.
    korvane_runner_entry(parts "${name}" "${filter}" "COST 100")
    math(EXPR first "${last} + 1")
  endwhile()
  file(WRITE "${CTEST_FILE}" "${parts}")
endfunction()

# Appends to OUT the ctest entry NAME that runs the cases of FILTER through the runner.
macro(korvane_runner_entry out name filter properties)
  # The runner limits the run itself (the whole entry, then each case alone after a failure).
  string(APPEND ${out}
    "add_test([==[${name}]==] [==[${_RUNNER}]==] [==[${PROGRAM}]==] [==[${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES "
    "WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] TIMEOUT 3600 ${properties})\n")
endmacro()
