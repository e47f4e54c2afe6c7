# Writes a C++ source that holds text files as NUL-terminated char arrays.
# cmake -DOUT=file.cpp -DHEADER=gpu/x.h -DPAIRS="name=path;name=path" -P embed_text.cmake
# Bytes rather than a string literal, so no compiler's literal length limit
# applies and the text arrives byte for byte.
set(content "// Generated from the shader sources at build time; do not edit.\n#include \"${HEADER}\"\n")
foreach(pair IN LISTS PAIRS)
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n  " bytes "${bytes}")
  string(APPEND content "\nextern const char ${name}[] = {\n  ${bytes}0x00};\n")
endforeach()
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${content}")
