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
  korvane_unity(${name})
endfunction()

# Unity batches: a target's files are compiled a few at a time as one translation unit, which
# parses the headers they share once instead of once per file. cmake/unity_batches.py plans the
# batches from what the files and their headers declare: two files whose file-local names
# (static or anonymous helpers, constants, macros) would meet go into different batches, files
# with namespace-scope using-directives share a batch only with files that have the same ones,
# and a file with flags of its own is compiled alone. Before the target compiles, the same
# script checks the batches against the files as they are now (and again whenever one of them
# or a header they include changes), so a helper added after cmake planned them fails the build
# with the names and files (never links another file's helper), and the next build plans anew.
# See "Build time" in docs/development.md.
option(KORVANE_UNITY "Compile the libraries and the test files in unity batches" ON)
set(KORVANE_UNITY_BATCH 16 CACHE STRING "Files per unity batch")
# The system's python3 (scripts/setup.sh installs it) starts in a tenth of the time of a
# version manager's shim found first on the PATH; the planner runs once per target.
find_program(KORVANE_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(KORVANE_PYTHON python3)
if(KORVANE_UNITY AND NOT KORVANE_PYTHON)
  message(STATUS "No python3: the files are compiled one by one")
  set(KORVANE_UNITY OFF)
endif()
set(KORVANE_UNITY_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/unity_batches.py)
set(KORVANE_UNITY_REPLAN ${CMAKE_BINARY_DIR}/unity/replan.stamp)

function(korvane_unity target)
  if(KORVANE_UNITY)
    # Seen when the folder's CMakeLists.txt is done, after any flags given to single files.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL korvane_unity_plan [==[${target}]==])")
  endif()
endfunction()

# The programs and libraries of the folders under DIR that are not in batches yet (tools/, bench/:
# called from their CMakeLists.txt once every folder is read).
function(korvane_unity_folders dir)
  if(NOT KORVANE_UNITY)
    return()
  endif()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    get_property(targets DIRECTORY ${child} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(unity ${target} UNITY_BUILD)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$" AND NOT unity)
        korvane_unity_plan(${target})
      endif()
    endforeach()
  endforeach()
endfunction()

function(korvane_unity_plan target)
  get_target_property(sources ${target} SOURCES)
  if(NOT sources)
    return()
  endif()
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(args)
  set(cpp)
  foreach(src IN LISTS sources)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    get_property(generated SOURCE ${src} TARGET_DIRECTORY ${target} PROPERTY GENERATED)
    if(NOT path MATCHES "\\.cpp$" OR generated)
      continue()  # a generated file is compiled alone (it is not there to read yet)
    endif()
    korvane_unity_own_flags(${target} ${src} own)
    if(own)
      list(APPEND args "!${path}")
    else()
      list(APPEND args "${path}")
    endif()
    list(APPEND cpp ${path})
  endforeach()
  list(LENGTH cpp count)
  if(count LESS 2)
    return()  # nothing to put together
  endif()
  korvane_unity_groups(${target} grouped alone ${args})
  # The plan's order is the order of the files in their batches.
  list(REMOVE_ITEM sources ${cpp})
  set_property(TARGET ${target} PROPERTY SOURCES ${grouped} ${alone} ${sources})
endfunction()

# Whether a file has flags of its own (it then cannot share a translation unit).
function(korvane_unity_own_flags target src out)
  set(own OFF)
  foreach(property IN ITEMS COMPILE_OPTIONS COMPILE_FLAGS COMPILE_DEFINITIONS SKIP_UNITY_BUILD_INCLUSION)
    get_property(value SOURCE ${src} TARGET_DIRECTORY ${target} PROPERTY ${property})
    if(value)
      set(own ON)
    endif()
  endforeach()
  if(own)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# korvane_unity_groups(TARGET GROUPED ALONE FILE...): plans the batches of the files given (a
# "!" before a file keeps it alone), puts the target's batched files in their groups and checks
# them before the target compiles. GROUPED gets the batched files in their order, ALONE the rest.
function(korvane_unity_groups target out_grouped out_alone)
  set(plan ${CMAKE_BINARY_DIR}/unity/${target}.plan)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/unity)
  if(NOT EXISTS ${KORVANE_UNITY_REPLAN})
    file(TOUCH ${KORVANE_UNITY_REPLAN})
  endif()
  execute_process(COMMAND ${KORVANE_PYTHON} ${KORVANE_UNITY_SCRIPT} plan ${KORVANE_UNITY_BATCH} ${plan} ${ARGN}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Planning the unity batches of ${target} failed")
  endif()
  file(STRINGS ${plan} lines)
  set(grouped)
  set(alone)
  foreach(line IN LISTS lines)
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 0 group)
    list(GET fields 1 path)
    if(group STREQUAL "-")
      list(APPEND alone ${path})
    else()
      list(APPEND grouped ${path})
      set_property(SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP ${target}_${group})
    endif()
  endforeach()
  set(${out_grouped} ${grouped} PARENT_SCOPE)
  set(${out_alone} ${alone} PARENT_SCOPE)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # gcc takes a file included into a batch for a header, where a class that derives from a
  # file-local one (a test fixture in an anonymous namespace) is worth a warning; here it is not.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  add_custom_command(OUTPUT ${plan}.checked
    COMMAND ${KORVANE_PYTHON} ${KORVANE_UNITY_SCRIPT} check ${plan} ${KORVANE_UNITY_REPLAN}
            ${plan}.checked ${plan}.checked.d
    COMMAND ${CMAKE_COMMAND} -E touch ${plan}.checked
    DEPENDS ${plan} ${grouped} ${KORVANE_UNITY_SCRIPT}
    DEPFILE ${plan}.checked.d
    COMMENT "Checking the unity batches of ${target}" VERBATIM)
  add_custom_target(${target}_unity_check DEPENDS ${plan}.checked)
  add_dependencies(${target} ${target}_unity_check)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KORVANE_UNITY_REPLAN} ${KORVANE_UNITY_SCRIPT})
endfunction()

# CI's plain build (KORVANE_LABELLED_TESTS_ONLY, set by test.sh from KORVANE_LABELLED_TESTS=1)
# runs only the test files labelled program, scenario or sampled (cmake/discover_tests.cmake;
# the rest run under the sanitizers): it builds only the test programs that hold one of them.
# The others are left out of the build and of ctest; their files are compiled by the sanitizer
# build, where the check of their names (cmake/check_odr.sh, below) does not run: CI checks the
# names of the programs its plain build links, and only a full plain build (./test.sh) all.
option(KORVANE_LABELLED_TESTS_ONLY "Build only the test programs that hold a labelled test file" OFF)
include(${PROJECT_SOURCE_DIR}/cmake/test_kind.cmake)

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
    # Most of a test file's compile time is spent on headers: with clang, GoogleTest, Qt and the
    # standard headers are precompiled once per build and every test batch reuses them.
    if(KORVANE_TEST_PCH)
      korvane_test_headers()
      target_precompile_headers(${lib} REUSE_FROM korvane_test_headers)
      korvane_test_pch_flags(${lib})
      # The compiler cache preprocesses a file with the header's text, not the header itself:
      # every header it names must be found from every test file (QTest too).
      target_include_directories(${lib} SYSTEM PUBLIC $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
    endif()
    set(program ${${kind}_program})
    set(labelled TRUE)
    if(KORVANE_LABELLED_TESTS_ONLY)
      set(labelled FALSE)
      foreach(src IN LISTS ${kind}_tests)
        get_filename_component(base ${src} NAME_WE)
        korvane_test_kind(${src} ${PROJECT_SOURCE_DIR} label)
        if(label OR base MATCHES "^scenario_")
          set(labelled TRUE)
          break()
        endif()
      endforeach()
    endif()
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
        target_precompile_headers(${unit} REUSE_FROM korvane_test_headers)
        korvane_test_pch_flags(${unit})
      endif()
      target_link_libraries(${program} PRIVATE ${unit})
      list(APPEND units "${base}=${unit}")
      list(APPEND objects $<TARGET_OBJECTS:${unit}>)
    endforeach()
    # Two files' classes or inline functions of the same name would silently become one. Checked
    # in the gcc build only: binutils' nm reads clang's DWARF 5 line tables wrong (an inline
    # function of a header is placed in the file that included it, so every template two files
    # share looks like a clash). With -gdwarf-4 it reads them right, but on the sanitizer build's
    # objects the check took nine times as long as on gcc's (13.8 s against 1.5 s for
    # tests_chess): about two CPU-minutes more for the programs CI's plain build leaves out.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      add_custom_command(TARGET ${program} POST_BUILD
        COMMAND ${PROJECT_SOURCE_DIR}/cmake/check_odr.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:${program}>
                $<TARGET_OBJECTS:${lib}> ${objects}
        COMMAND_EXPAND_LISTS VERBATIM)
    endif()
    set(group 1)
    if(kind STREQUAL "support")
      set(group ${KORVANE_TEST_FILE_GROUP})
      # A folder whose files each start a 3D scene per case (KORVANE_TEST_FOLDER_GROUP, set
      # before korvane_tests) shares entries fewer at a time: eight of them took minutes under
      # the sanitizers and ended the run alone on many cores.
      if(DEFINED KORVANE_TEST_FOLDER_GROUP AND KORVANE_TEST_FOLDER_GROUP LESS group)
        set(group ${KORVANE_TEST_FOLDER_GROUP})
      endif()
    endif()
    if(labelled)
      korvane_discover_tests(${program} "${units}" ${group})
    else()
      set_target_properties(${program} ${lib} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      foreach(unit IN LISTS units)
        string(REGEX REPLACE ".*=" "" unit "${unit}")
        set_target_properties(${unit} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      endforeach()
    endif()
  endforeach()
  # A file given flags of its own (set_source_files_properties) cannot use the shared
  # precompiled headers nor share a unity batch; seen when the folder's CMakeLists.txt is done.
  foreach(kind IN ITEMS support gl_support)
    if(${kind}_tests)
      cmake_language(EVAL CODE "cmake_language(DEFER CALL korvane_tests_own_flags ${folder}_${kind} ${prefix} [==[${${kind}}]==] [==[${${kind}_tests}]==])")
    endif()
  endforeach()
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
# Qt's test library names each target's own folders in these; nothing here uses them
# (QFINDTESTDATA), and the shared precompiled header needs the same macros in every test file.
list(APPEND KORVANE_TEST_OPTIONS -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)

# The headers precompiled once per build for every test file (clang only): GoogleTest, the Qt
# headers that the test files and their support files include most (QTest alone is a third of a
# test batch's front end) and the common standard headers. Qt's keyword macros are off
# (QT_NO_KEYWORDS), so nothing here turns a word of a test file into something else. The test
# targets reuse the one header, so they keep the options of korvane_test_headers
# (KORVANE_TEST_OPTIONS); definitions of their own (KORVANE_TEST_DATA, the older build's) are
# fine where the headers do not use them. gcc loads its precompiled headers whole (200 MB with
# Qt), which costs a test batch more than parsing the headers does (see docs/development.md).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  option(KORVANE_TEST_PCH "Precompile the common headers of the test files" ON)
endif()
set(KORVANE_TEST_HEADERS <gtest/gtest.h> <QApplication> <QTest> <QImage> <QWidget> <QPainter>
    <QDir> <QTimer> <QString> <algorithm> <cmath> <cstdint> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <sstream> <string> <vector>)

function(korvane_test_headers)
  if(TARGET korvane_test_headers)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/unity/test_headers.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Compiles the precompiled headers the test files share.\n")
  endif()
  add_library(korvane_test_headers OBJECT ${source})
  # The flags every test file gets: Qt's, GoogleTest's and the sound library's (FluidSynth's
  # _DEFAULT_SOURCE and the like reach every test program through the game's libraries).
  target_link_libraries(korvane_test_headers PRIVATE korvane_vcl korvane_sound GTest::gtest Qt6::Test)
  target_compile_options(korvane_test_headers PRIVATE ${KORVANE_TEST_OPTIONS})
  target_precompile_headers(korvane_test_headers PRIVATE ${KORVANE_TEST_HEADERS})
  korvane_test_pch_flags(korvane_test_headers)
endfunction()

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

# LIB is the object library of a test program's support files; in unity batches it compiles
# the program's test files too, each file's own object library then keeps only its name (for
# add_dependencies and target_link_libraries) and an empty header. The support files (SUPPORT)
# join the batches as well: alone, each of them parsed Qt and GoogleTest once more per program.
function(korvane_tests_own_flags lib prefix support tests)
  set(args)
  foreach(src IN LISTS support)
    korvane_unity_own_flags(${lib} ${src} own)
    if(own)
      list(APPEND args "!${src}")
    else()
      list(APPEND args "${src}")
    endif()
  endforeach()
  foreach(src IN LISTS tests)
    korvane_unity_own_flags(${lib} ${src} own)
    if(own)
      set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      list(APPEND args "!${src}")
    else()
      list(APPEND args "${src}")
    endif()
  endforeach()
  if(NOT KORVANE_UNITY)
    return()
  endif()
  korvane_unity_groups(${lib} grouped alone ${args})
  set(empty ${CMAKE_BINARY_DIR}/unity/in_batch.h)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// The test file of this target is compiled in a unity batch of its program.\n")
  endif()
  list(REMOVE_ITEM grouped ${support})
  foreach(src IN LISTS grouped)
    get_filename_component(base ${src} NAME_WE)
    set_property(TARGET ${prefix}_${base} PROPERTY SOURCES ${empty})
    set_property(TARGET ${prefix}_${base} PROPERTY LINKER_LANGUAGE CXX)
  endforeach()
  target_sources(${lib} PRIVATE ${grouped})
endfunction()

# The sanitizer build gives ctest one entry per test file, not per case: a process of a test
# program costs about 0.6 CPU-s there before its first case (the dynamic loader, the sanitizer
# allocator, LeakSanitizer's scan at exit), as much as an average case. The file's cases run in
# one process; when one fails, they run once more each in a process of its own and the report
# names every failing case (cmake/run_test_file.sh). KORVANE_TESTS_PER_CASE=ON keeps one entry
# per case there too.
# CI's plain test run is given one entry per file too (KORVANE_ALL_TESTS_BY_FILE, set by
# test.sh from KORVANE_TESTS_BY_FILE=1, which .ci/run sets): a test program's start costs about
# a quarter of a CPU-second there too, as much as half of the average case.
# Going by file, the files of a test program without OpenGL share an entry, a few at a time: their
# cases are short, most of them shorter than the start of the process (about 0.4 CPU-s under the
# sanitizers, 0.15 without them). The OpenGL programs' files, which start whole programs and
# draw, keep an entry each, so that they spread over the cores.
set(KORVANE_TEST_FILE_GROUP 8 CACHE STRING "Test files without OpenGL per ctest entry when going by file")
# The files among those whose cases take minutes, by their base names: the turn tables, which
# step every pass of every kind of move (each file of them, in both programs). Each keeps an
# entry of its own and carries a high COST, so that ctest starts them first and they run side by
# side: in a group, one of them held its entry for over 1,600 s under the sanitizers on 2 cores
# (the rest of the group took a minute). No entry should take over 600 s there; a file that
# comes near it joins this expression, is split, or samples its cases under the sanitizers
# (tests/support/sanitized.h).
set(KORVANE_TEST_ALONE "^turn_table")
option(KORVANE_TESTS_PER_CASE "One ctest entry per test case in the sanitizer build too" OFF)
option(KORVANE_ALL_TESTS_BY_FILE "One ctest entry per test file in the plain build too" OFF)
set(KORVANE_TESTS_BY_FILE OFF)
if((KORVANE_SANITIZE OR KORVANE_ALL_TESTS_BY_FILE) AND NOT KORVANE_TESTS_PER_CASE)
  set(KORVANE_TESTS_BY_FILE ON)
endif()

# Registers the cases of a test program made by korvane_tests with ctest, listed when ctest starts
# (like gtest_discover_tests' PRE_TEST) by cmake/discover_tests.cmake.
function(korvane_discover_tests program units group)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${program}")
  set(tests_file "${base}_tests.cmake")
  set(exe "$<TARGET_FILE:${program}>")
  set(runner)
  if(KORVANE_TESTS_BY_FILE)
    string(CONCAT runner " RUNNER [==[${PROJECT_SOURCE_DIR}/cmake/run_test_file.sh]==] GROUP ${group}"
      " ALONE [==[${KORVANE_TEST_ALONE}]==]")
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
    "      UNITS [==[${units}]==] SOURCE_DIR [==[${PROJECT_SOURCE_DIR}]==]\n"
    "      COMPILED_IN [==[${CMAKE_BINARY_DIR}]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==]${runner})\n"
    "  endif()\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${program}_NOT_BUILT ${program}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
