# The public half of the release signing key, as 64 hexadecimal digits. The
# machine that builds releases sets its own with -DOMBREL_RELEASE_KEY=<hex>;
# the value is checked when configuring, so a mistyped key stops the build
# instead of making a program that refuses every update.
#
# Script mode checks one key and prints its bytes:
#   cmake -DOMBREL_RELEASE_KEY=<hex> -P app/server/releasekey.cmake

# Sets `out` to the key's bytes as a C initialiser list ("0xa8,0x4d,...").
function(ombrel_release_key_bytes hex out)
  string(LENGTH "${hex}" n)
  if(NOT n EQUAL 64 OR NOT hex MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "OMBREL_RELEASE_KEY must be exactly 64 hexadecimal digits (the public half of the release key), not \"${hex}\".")
  endif()
  string(TOLOWER "${hex}" hex)
  set(bytes "")
  foreach(i RANGE 0 62 2)
    string(SUBSTRING "${hex}" ${i} 2 b)
    list(APPEND bytes "0x${b}")
  endforeach()
  list(JOIN bytes "," bytes)
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  ombrel_release_key_bytes("${OMBREL_RELEASE_KEY}" bytes)
  message("${bytes}")
endif()
