# The voice changer's avatar pictures, painted at build time by tools/mkavatars
# (our own portraits from shapes, NAME.webp 192 x 192) and embedded with the
# web folder as web/voice/NAME.webp. The painter is a host tool linked with
# libwebp; the program itself does not use the library.
set(AVATAR_NAMES anime autotoon beard bot caller calm cap cowboy cowgirl curls dubstep elegant grandpa granny
    headset idol lovebot mobster monster nerd oldtimer professor retro shout streamer sunhat whisper)
set(AVATAR_DIR ${CMAKE_BINARY_DIR}/gen/web/voice)
file(MAKE_DIRECTORY ${AVATAR_DIR})
set(AVATAR_FILES "")
foreach(n ${AVATAR_NAMES})
  list(APPEND AVATAR_FILES ${AVATAR_DIR}/${n}.webp)
  set_property(GLOBAL APPEND PROPERTY OMBREL_WEB_EXTRA "web/voice/${n}.webp|${AVATAR_DIR}/${n}.webp")
endforeach()
ombrel_build_tool(${CMAKE_BINARY_DIR}/gen/mkavatars "-std=c++20;-O2" ${CMAKE_SOURCE_DIR}/tools/mkavatars.cpp LIBS -lwebp)
add_custom_command(
  OUTPUT ${AVATAR_FILES}
  COMMAND ${CMAKE_BINARY_DIR}/gen/mkavatars ${AVATAR_DIR}
  DEPENDS ${CMAKE_BINARY_DIR}/gen/mkavatars
  COMMENT "Painting the voice avatars")
add_custom_target(avatars DEPENDS ${AVATAR_FILES})
add_dependencies(ombrel_app avatars)

if(NOT OMBREL_TARGET STREQUAL "win")
  # Two runs of the painter give the same bytes; each picture is a 192 x 192
  # WebP under 16 KB, and no two are alike.
  add_test(NAME avatars.same_bytes_small
    COMMAND ${CMAKE_COMMAND} -DTOOL=${CMAKE_BINARY_DIR}/gen/mkavatars -DBUILT=${AVATAR_DIR}
            "-DNAMES=${AVATAR_NAMES}" -DWORK=${CMAKE_BINARY_DIR}/avatarcheck -P ${CMAKE_SOURCE_DIR}/tools/avatarcheck.cmake)
endif()
