# Fails when a file of the shared main window includes a header of engine/ or game3d/.
# -DFILES: the files (a list), -DSTAMP: the file written when all are clean.
set(bad "")
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](engine|game3d)/")
  foreach(line IN LISTS lines)
    string(APPEND bad "\n  ${file}: ${line}")
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "The shared main window must not include engine or scene headers:${bad}")
endif()
file(WRITE "${STAMP}" "clean\n")
