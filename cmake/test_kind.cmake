# korvane_test_kind: the ctest label of a test file, read from its text (cmake/discover_tests.cmake
# labels the entries; cmake/korvane.cmake picks the test programs of CI's plain build).

# Sets OUT to the label of the test file FILE: "program" when it includes
# tests/app/program_fixture.h, itself or through the headers of the tree (SOURCE_DIR) that it
# includes ("tests/..."); else "sampled" when it or one of those headers reads whether it runs
# under the sanitizers (UnderSanitizers, tests/support/sanitized.h) or whether the build has the
# benchmarks or viewers (KORVANE_BENCHMARKS_BUILT, KORVANE_VIEWERS_BUILT), which the sanitizer
# build leaves out; else nothing.
function(korvane_test_kind file source_dir out)
  set(seen)
  set(queue "${file}")
  set(kind "")
  while(queue)
    list(POP_FRONT queue path)
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${source_dir}/${path}")
    endif()
    list(FIND seen "${path}" at)  # not IN_LIST: ctest reads this file without CMake's policies
    if(at GREATER -1 OR NOT EXISTS "${path}")
      continue()
    endif()
    list(APPEND seen "${path}")
    file(STRINGS "${path}" lines REGEX "^#include \"tests/|UnderSanitizers|KORVANE_(BENCHMARKS|VIEWERS)_BUILT")
    foreach(line IN LISTS lines)
      if(line MATCHES "^#include \"(tests/[^\"]+)\"")
        if(CMAKE_MATCH_1 STREQUAL "tests/app/program_fixture.h")
          set(${out} program PARENT_SCOPE)
          return()
        endif()
        list(APPEND queue "${CMAKE_MATCH_1}")
      elseif(NOT path MATCHES "/tests/support/sanitized\\.h$")
        set(kind sampled)
      endif()
    endforeach()
  endwhile()
  set(${out} "${kind}" PARENT_SCOPE)
endfunction()
