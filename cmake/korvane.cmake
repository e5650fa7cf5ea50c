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

# korvane_tests(PREFIX LIBS...): one test program per tests/<folder>/*_test.cpp,
# each case registered with ctest so that the run is parallel per case.
# A folder's support files are compiled once, into an object library that every program links.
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
  set(kinds support)
  set(gl_tests ${tests})
  list(FILTER gl_tests INCLUDE REGEX "_gl_test\\.cpp$")
  if(gl_tests)
    list(APPEND kinds gl_support)
  endif()
  foreach(kind IN LISTS kinds)
    set(lib ${folder}_${kind})
    add_library(${lib} OBJECT ${${kind}})
    target_link_libraries(${lib} PUBLIC ${ARGN} korvane_vcl GTest::gtest)
    target_compile_definitions(${lib} PUBLIC ${definitions})
  endforeach()
  foreach(src IN LISTS tests)
    get_filename_component(base ${src} NAME_WE)
    set(exe ${prefix}_${base})
    add_executable(${exe} ${src})
    if(base MATCHES "_gl_test$")
      set(lib ${folder}_gl_support)
    else()
      set(lib ${folder}_support)
    endif()
    target_link_libraries(${exe} PRIVATE ${lib} GTest::gtest_main)
    # Test code needs neither speed nor full debug information; line tables still give
    # failures and sanitizer reports their lines. Halves the test programs' compile time.
    target_compile_options(${exe} PRIVATE -Og -g1)
    # Case names carry their program's name, so that `ctest -R <folder>_` picks a folder's cases.
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 TEST_PREFIX "${exe}."
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  endforeach()
endfunction()
