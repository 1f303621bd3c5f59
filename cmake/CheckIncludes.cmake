# Fails when one of FILES includes a header by a path that starts with ../: such an include
# reaches a folder the layer does not link. Writes STAMP when all are clean.
foreach(file IN LISTS FILES)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]\\.\\./")
  if(lines)
    list(GET lines 0 line)
    message(FATAL_ERROR "${file}: an include by ../ walks around the layers: ${line}")
  endif()
endforeach()
file(WRITE ${STAMP} "")
