# Pins the update server host and the manifest signing key into a generated
# source; used by the build and, in script mode, by the configure tests.

# Checks host and key and writes a source that defines updaterBuildConfig.
# Both empty gives a program that refuses to fetch anything; anything else
# that is malformed stops the configure step.
function(halcyra_updater_config out_source host pubkey)
  if(host STREQUAL "" AND pubkey STREQUAL "")
    set(configured false)
    set(key_bytes "0")
  elseif(host STREQUAL "" OR pubkey STREQUAL "")
    message(FATAL_ERROR "Set both HALCYRA_UPDATE_HOST and HALCYRA_UPDATE_PUBKEY, or neither")
  else()
    string(LENGTH "${host}" host_length)
    set(label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
    if(host_length GREATER 253 OR NOT host MATCHES "^${label}(\\.${label})*$")
      message(FATAL_ERROR "HALCYRA_UPDATE_HOST '${host}' is not a host name (letters, digits, dashes and dots; no scheme, port or path)")
    endif()
    string(LENGTH "${pubkey}" key_length)
    if(NOT key_length EQUAL 128 OR NOT pubkey MATCHES "^[0-9A-Fa-f]+$")
      message(FATAL_ERROR "HALCYRA_UPDATE_PUBKEY must be 128 hexadecimal digits (P-256 X then Y, 32 bytes each); got ${key_length} characters: '${pubkey}'")
    endif()
    set(configured true)
    set(key_bytes "")
    foreach(i RANGE 0 126 2)
      string(SUBSTRING "${pubkey}" ${i} 2 pair)
      list(APPEND key_bytes "0x${pair}")
    endforeach()
    list(JOIN key_bytes ", " key_bytes)
  endif()
  set(content "// Generated when the build was configured; do not edit.\n#include \"updater/updater_config.h\"\n\nnamespace updater {\n\nconst UpdaterConfig updaterBuildConfig = {\n    ${configured},\n    \"${host}\",\n    {${key_bytes}},\n};\n\n}  // namespace updater\n")
  file(CONFIGURE OUTPUT ${out_source} CONTENT "${content}" @ONLY)
endfunction()
