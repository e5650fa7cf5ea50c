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
function(korvane_tests prefix)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  # A folder's own support files, or else the shared ones (a QApplication for the test run).
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  if(NOT support)
    file(GLOB support CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
  endif()
  # Tests that draw with OpenGL (*_gl_test.cpp) get the X display support instead.
  file(GLOB gl_support CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support_gl/*.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(base ${src} NAME_WE)
    set(exe ${prefix}_${base})
    if(base MATCHES "_gl_test$")
      add_executable(${exe} ${src} ${gl_support})
      target_link_libraries(${exe} PRIVATE korvane_vcl)
    else()
      add_executable(${exe} ${src} ${support})
    endif()
    target_link_libraries(${exe} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE KORVANE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
                                              KORVANE_ARTIFACTS="${CMAKE_BINARY_DIR}/artifacts")
    # Case names carry their program's name, so that `ctest -R <folder>_` picks a folder's cases.
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 TEST_PREFIX "${exe}."
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  endforeach()
endfunction()
