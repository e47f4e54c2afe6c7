# Script mode: pins HOST and KEY like a configure step would, into OUT, and
# checks the generated key bytes when EXPECT is given.
include(${SOURCE_DIR}/updater/updater_config.cmake)
halcyra_updater_config(${OUT} "${HOST}" "${KEY}")
if(DEFINED EXPECT)
  file(READ ${OUT} generated)
  string(FIND "${generated}" "${EXPECT}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "generated source lacks '${EXPECT}':\n${generated}")
  endif()
endif()
message(STATUS "config accepted")
