# Helpers shared by the folder CMakeLists.
include(GoogleTest)

# korvane_library(NAME DIR... [LIBS ...]): one static library from every .cpp in the folders.
function(korvane_library name)
  cmake_parse_arguments(K "" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS K_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${K_LIBS})
endfunction()

# korvane_tests(PREFIX LIBS...): the folder's *_test.cpp files linked into one test program
# (tests_<folder>; the *_gl_test.cpp files into tests_<folder>_gl), each case its own ctest entry
# named as if its file were a program of its own: <PREFIX>_<file>.<Suite>.<Case>.
# Every file stays its own translation unit, an object library named <PREFIX>_<file>, so that
# add_dependencies and target_link_libraries on that name still reach the program.
# A folder's support files are compiled once, into an object library linked into its program.
function(korvane_tests prefix)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  # A folder's own support files, or else the shared ones (a QApplication for the test run).
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  if(NOT support)
    file(GLOB support CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
  endif()
  # Tests that draw with OpenGL (*_gl_test.cpp) get the X display support instead.
  file(GLOB gl_support CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support_gl/*.cpp)
  set(definitions KORVANE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
                  KORVANE_ARTIFACTS="${CMAKE_BINARY_DIR}/artifacts")
  # Named after the folder: two folders may share a prefix.
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER ${folder} folder)
  set(gl_tests ${tests})
  list(FILTER gl_tests INCLUDE REGEX "_gl_test\\.cpp$")
  list(REMOVE_ITEM tests ${gl_tests})
  set(support_tests ${tests})
  set(gl_support_tests ${gl_tests})
  set(support_program ${folder})
  set(gl_support_program ${folder}_gl)
  foreach(kind IN ITEMS support gl_support)
    if(NOT ${kind}_tests)
      continue()
    endif()
    set(lib ${folder}_${kind})
    add_library(${lib} OBJECT ${${kind}})
    target_link_libraries(${lib} PUBLIC ${ARGN} korvane_vcl GTest::gtest)
    target_compile_definitions(${lib} PUBLIC ${definitions})
    # Test code needs neither speed nor full debug information; line tables still give
    # failures and sanitizer reports their lines. Halves the test files' compile time.
    target_compile_options(${lib} PRIVATE ${KORVANE_TEST_OPTIONS})
    # Most of a test file's compile time is spent on headers: with clang, GoogleTest and the
    # standard headers are precompiled once per program (with its support files) and every test
    # file of it reuses them, so the flags of both must stay the same. (gcc's precompiled
    # headers are large and slower to load than light test files are to compile.)
    if(KORVANE_TEST_PCH)
      target_precompile_headers(${lib} PRIVATE ${KORVANE_TEST_HEADERS})
      korvane_test_pch_flags(${lib})
    endif()
    set(program ${${kind}_program})
    add_executable(${program})
    target_link_libraries(${program} PRIVATE ${lib} GTest::gtest_main)
    set(units)
    set(objects)
    foreach(src IN LISTS ${kind}_tests)
      get_filename_component(base ${src} NAME_WE)
      set(unit ${prefix}_${base})
      add_library(${unit} OBJECT ${src})
      target_link_libraries(${unit} PUBLIC ${lib})
      target_compile_options(${unit} PRIVATE ${KORVANE_TEST_OPTIONS})
      if(KORVANE_TEST_PCH)
        target_precompile_headers(${unit} REUSE_FROM ${lib})
        korvane_test_pch_flags(${unit})
      endif()
      target_link_libraries(${program} PRIVATE ${unit})
      list(APPEND units "${base}=${unit}")
      list(APPEND objects $<TARGET_OBJECTS:${unit}>)
    endforeach()
    # Two files' classes or inline functions of the same name would silently become one. Checked
    # in the gcc build (the plain one, which CI builds first): nm reads gcc's line tables right,
    # not always clang's, and the sources are the same in both builds.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      add_custom_command(TARGET ${program} POST_BUILD
        COMMAND ${PROJECT_SOURCE_DIR}/cmake/check_odr.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:${program}>
                $<TARGET_OBJECTS:${lib}> ${objects}
        COMMAND_EXPAND_LISTS VERBATIM)
    endif()
    korvane_discover_tests(${program} "${units}")
  endforeach()
  # A file given flags of its own (set_source_files_properties) cannot use the shared
  # precompiled headers; seen when the folder's CMakeLists.txt is done.
  set(sources ${support_tests} ${gl_support_tests})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL korvane_tests_own_flags [==[${sources}]==])")
endfunction()

# The options of the test files. With clang (the sanitizer and fuzz build) -O0 compiles them in
# half the time of -Og (gcc's -O0 is not faster than its -Og), and the test files do without the
# fuzzer's coverage: only the fuzz targets read it, from the libraries.
set(KORVANE_TEST_OPTIONS -Og -g1)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(KORVANE_TEST_OPTIONS -O0 -g1)
endif()
if(KORVANE_FUZZ)
  list(APPEND KORVANE_TEST_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()

# The headers precompiled for every test program (clang only): GoogleTest and the standard
# headers most test files include. Not Qt: its keyword macros (slots, signals, emit) would reach
# files that never include it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  option(KORVANE_TEST_PCH "Precompile the common headers of the test files" ON)
endif()
set(KORVANE_TEST_HEADERS <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <sstream> <string> <vector>)

# The compiler cache takes files built with a precompiled header only when told to trust it, and
# the header must carry no time stamps.
function(korvane_test_pch_flags target)
  target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
endfunction()

function(korvane_tests_own_flags)
  foreach(src IN LISTS ARGN)
    get_source_file_property(options ${src} COMPILE_OPTIONS)
    get_source_file_property(flags ${src} COMPILE_FLAGS)
    get_source_file_property(defs ${src} COMPILE_DEFINITIONS)
    if(options OR flags OR defs)
      set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# The sanitizer build gives ctest one entry per test file, not per case: a process of a test
# program costs about 0.6 CPU-s there before its first case (the dynamic loader, the sanitizer
# allocator, LeakSanitizer's scan at exit), as much as an average case. The file's cases run in
# one process; when one fails, they run once more each in a process of its own and the report
# names every failing case (cmake/run_test_file.sh). KORVANE_TESTS_PER_CASE=ON keeps one entry
# per case there too.
option(KORVANE_TESTS_PER_CASE "One ctest entry per test case in the sanitizer build too" OFF)
set(KORVANE_TESTS_BY_FILE OFF)
if(KORVANE_SANITIZE AND NOT KORVANE_TESTS_PER_CASE)
  set(KORVANE_TESTS_BY_FILE ON)
endif()

# Registers the cases of a test program made by korvane_tests with ctest, listed when ctest starts
# (like gtest_discover_tests' PRE_TEST) by cmake/discover_tests.cmake.
function(korvane_discover_tests program units)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${program}")
  set(tests_file "${base}_tests.cmake")
  set(exe "$<TARGET_FILE:${program}>")
  set(runner)
  if(KORVANE_TESTS_BY_FILE)
    set(runner " RUNNER [==[${PROJECT_SOURCE_DIR}/cmake/run_test_file.sh]==]")
  endif()
  string(CONCAT content
    "if(EXISTS \"${exe}\")\n"
    "  if(NOT EXISTS \"${tests_file}\" OR\n"
    "     NOT \"${tests_file}\" IS_NEWER_THAN \"${exe}\" OR\n"
    "     NOT \"${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    include(\"${PROJECT_SOURCE_DIR}/cmake/discover_tests.cmake\")\n"
    "    korvane_discover_tests(PROGRAM [==[${exe}]==] CTEST_FILE [==[${tests_file}]==]\n"
    "      GTEST_SCRIPT [==[${_GOOGLETEST_DISCOVER_TESTS_SCRIPT}]==]\n"
    "      WORKING_DIRECTORY [==[${CMAKE_BINARY_DIR}/bin]==] TIMEOUT 30\n"
    "      UNITS [==[${units}]==]${runner})\n"
    "  endif()\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${program}_NOT_BUILT ${program}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
