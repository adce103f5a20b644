# The program icon: drawn at build time by tools/mkicon from the same code the
# tray uses, written as gen/ombrel.ico (the icon resource) and gen/icon.png.
set(GEN ${CMAKE_BINARY_DIR}/gen)
file(MAKE_DIRECTORY ${GEN})
# The crosshair renderer the icon is drawn with is listed in MKICON_XRENDER:
# the portable renderer files.
set(MKICON_XRENDER ${CMAKE_SOURCE_DIR}/app/overlay/xrender.cpp ${CMAKE_SOURCE_DIR}/app/overlay/picture.cpp
  ${CMAKE_SOURCE_DIR}/app/overlay/coverage.cpp ${CMAKE_SOURCE_DIR}/app/overlay/blur.cpp
  ${CMAKE_SOURCE_DIR}/app/overlay/bands.cpp ${CMAKE_SOURCE_DIR}/app/overlay/layers.cpp)
set(MKICON_SRC ${CMAKE_SOURCE_DIR}/tools/mkicon.cpp ${CMAKE_SOURCE_DIR}/app/core/appicon.cpp
  ${CMAKE_SOURCE_DIR}/app/base/png.cpp ${CMAKE_SOURCE_DIR}/app/core/crosshair.cpp ${CMAKE_SOURCE_DIR}/app/base/json.cpp
  ${CMAKE_SOURCE_DIR}/app/base/utf8.cpp ${CMAKE_SOURCE_DIR}/app/base/base64.cpp ${MKICON_XRENDER})
ombrel_build_tool(${GEN}/mkicon "-std=c++20;-O1;-DOMBREL_VERSION=\"${OMBREL_VERSION_TEXT}\";-I${CMAKE_SOURCE_DIR}/app"
  ${MKICON_SRC} DEPENDS ${CMAKE_SOURCE_DIR}/app/core/appicon.h ${CMAKE_SOURCE_DIR}/app/base/png.h
    ${CMAKE_SOURCE_DIR}/app/overlay/xrender.h ${CMAKE_SOURCE_DIR}/app/overlay/raster.h
    ${CMAKE_SOURCE_DIR}/app/base/lanes.h)
add_custom_command(
  OUTPUT ${GEN}/ombrel.ico ${GEN}/icon.png
  COMMAND ${GEN}/mkicon ${GEN}/ombrel.ico ${GEN}/icon.png
  DEPENDS ${GEN}/mkicon
  COMMENT "Drawing the program icon"
  VERBATIM)
add_custom_target(appicon DEPENDS ${GEN}/ombrel.ico ${GEN}/icon.png)
# The panel's "web/icon.png" is this file: whatever embeds the web files takes
# it from here (and depends on the appicon target), in both builds.
set(OMBREL_ICON_PNG ${GEN}/icon.png)

# The system tests' window probe (Windows build only).
if(OMBREL_TARGET STREQUAL "win")
  add_executable(ombrel_winprobe ${CMAKE_SOURCE_DIR}/tests/win/winprobe.cpp)
  target_compile_definitions(ombrel_winprobe PRIVATE UNICODE _UNICODE)
  target_link_options(ombrel_winprobe PRIVATE -municode -static)
  target_link_libraries(ombrel_winprobe PRIVATE user32 shell32)
  # The bare frame-wait loop bench/ui_idle_wine.sh measures the program against.
  add_executable(ombrel_idleloop WIN32 ${CMAKE_SOURCE_DIR}/tests/win/idleloop.cpp)
  target_link_options(ombrel_idleloop PRIVATE -static)
endif()
