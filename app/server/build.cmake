# The panel server: the web folder embedded into the program, and the socket
# libraries of the Windows build.
#
# Every file under web/ is embedded as "web/<relative path>". Files made at
# build time are added by other build.cmake files with
#   set_property(GLOBAL APPEND PROPERTY OMBREL_WEB_EXTRA "web/scenes/a.jpg|${GEN}/scenes/a.jpg")
# (an extra file replaces a web/ file of the same name); the table is written
# after every build.cmake has run, so the order of the includes does not matter.
enable_language(ASM)
if(OMBREL_TARGET STREQUAL "win")
  target_link_libraries(ombrel_app PUBLIC ws2_32 mswsock)
endif()

function(ombrel_embed_web)
  set(out ${CMAKE_BINARY_DIR}/gen/web)
  file(MAKE_DIRECTORY ${out})
  file(GLOB_RECURSE files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
  set(names "")
  set(paths "")
  foreach(f ${files})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    list(APPEND names ${rel})
    list(APPEND paths ${f})
  endforeach()
  get_property(extra GLOBAL PROPERTY OMBREL_WEB_EXTRA)
  foreach(e ${extra})
    string(FIND "${e}" "|" bar)
    string(SUBSTRING "${e}" 0 ${bar} rel)
    math(EXPR from "${bar} + 1")
    string(SUBSTRING "${e}" ${from} -1 f)
    list(FIND names ${rel} at)
    if(at GREATER -1)
      list(REMOVE_AT names ${at})
      list(REMOVE_AT paths ${at})
    endif()
    list(APPEND names ${rel})
    list(APPEND paths ${f})
  endforeach()

  set(asm "// Generated from the web folder; do not edit.\n#ifdef _WIN32\n  .section .rdata,\"dr\"\n#else\n  .section .rodata\n#endif\n")
  set(cpp "// Generated from the web folder; do not edit.\n#include \"server/webfiles.h\"\n\nextern \"C\" {\n")
  set(table "")
  list(LENGTH names n)
  set(i 0)
  foreach(rel f IN ZIP_LISTS names paths)
    string(REPLACE "\\" "\\\\" q "${f}")
    string(REPLACE "\"" "\\\"" q "${q}")
    string(APPEND asm "  .balign 16\n  .globl om_web_${i}\nom_web_${i}:\n  .incbin \"${q}\"\n  .globl om_web_${i}_end\nom_web_${i}_end:\n  .byte 0\n")
    string(APPEND cpp "extern const char om_web_${i}[];\nextern const char om_web_${i}_end[];\n")
    string(REPLACE "\\" "\\\\" qr "${rel}")
    string(REPLACE "\"" "\\\"" qr "${qr}")
    string(APPEND table "    {\"${qr}\", std::string_view(om_web_${i}, size_t(om_web_${i}_end - om_web_${i}))},\n")
    math(EXPR i "${i} + 1")
  endforeach()
  string(APPEND asm "#if !defined(_WIN32)\n  .section .note.GNU-stack,\"\",@progbits\n#endif\n")
  string(APPEND cpp "}\n\nextern const om::WebFile kOmWebFiles[] = {\n${table}    {\"\", {}}};\nextern const size_t kOmWebFileCount = ${n};\n")
  # Rewritten only when changed, so an unchanged folder rebuilds nothing.
  file(WRITE ${out}/webfiles.S.new "${asm}")
  file(WRITE ${out}/webfiles_table.cpp.new "${cpp}")
  file(COPY_FILE ${out}/webfiles.S.new ${out}/webfiles.S ONLY_IF_DIFFERENT)
  file(COPY_FILE ${out}/webfiles_table.cpp.new ${out}/webfiles_table.cpp ONLY_IF_DIFFERENT)
  set_source_files_properties(${out}/webfiles.S PROPERTIES OBJECT_DEPENDS "${paths}")
  target_sources(ombrel_app PRIVATE ${out}/webfiles.S ${out}/webfiles_table.cpp)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL ombrel_embed_web)

# The web-service client's transport: WinHTTP on Windows, libcurl in the host build.
if(OMBREL_TARGET STREQUAL "win")
  target_link_libraries(ombrel_app PUBLIC winhttp)
else()
  find_package(CURL REQUIRED)
  target_link_libraries(ombrel_app PUBLIC CURL::libcurl)
endif()

# The release key the updater trusts: a setting of the release build, never
# edited into the code.
include(${CMAKE_CURRENT_LIST_DIR}/releasekey.cmake)
set(OMBREL_RELEASE_KEY "a84dd783860cc66e14ded17b1aeabd3920246fff7e105e12d5feb309e6b7cac3"
  CACHE STRING "public half of the release signing key, 64 hexadecimal digits")
ombrel_release_key_bytes("${OMBREL_RELEASE_KEY}" OMBREL_RELEASE_KEY_BYTES)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/updkey.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "OMBREL_RELEASE_KEY_BYTES=${OMBREL_RELEASE_KEY_BYTES}")
if(NOT OMBREL_TARGET STREQUAL "win")
  # The key check, on good and bad keys.
  set(key "A84DD783860CC66E14DED17B1AEABD3920246FFF7E105E12D5FEB309E6B7CAC3")
  string(SUBSTRING "${key}" 0 63 short)
  set(bad "must be exactly 64 hexadecimal digits")
  foreach(c "upper-case|${key}|^0xa8,0x4d,0xd7,[0-9a-fx,]*,0xca,0xc3"
            "short|${short}|${bad}"
            "long|${key}0|${bad}"
            "not-hex|${short}g|${bad}"
            "prefixed|0x${short}|${bad}"
            "empty||${bad}")
    string(REPLACE "|" ";" c "${c}")
    list(GET c 0 name)
    list(GET c 1 value)
    list(GET c 2 expect)
    add_test(NAME release_key.${name}
      COMMAND ${CMAKE_COMMAND} -DOMBREL_RELEASE_KEY=${value} -P ${CMAKE_CURRENT_LIST_DIR}/releasekey.cmake)
    set_tests_properties(release_key.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expect}")
  endforeach()
endif()

# The program with the test update key also trusted, for the Wine update test.
if(OMBREL_TARGET STREQUAL "win")
  add_executable(ombrel_updtest WIN32 ${CMAKE_SOURCE_DIR}/tests/updexe/main.cpp)
  target_link_libraries(ombrel_updtest PRIVATE ombrel_app -static -static-libgcc -static-libstdc++)
endif()
