# The program icon: drawn at build time by tools/mkicon from the same code the
# tray uses, written as gen/ombrel.ico (the icon resource) and gen/icon.png.
set(GEN ${CMAKE_BINARY_DIR}/gen)
file(MAKE_DIRECTORY ${GEN})
set(MKICON_SRC ${CMAKE_SOURCE_DIR}/tools/mkicon.cpp ${CMAKE_SOURCE_DIR}/app/core/appicon.cpp ${CMAKE_SOURCE_DIR}/app/core/png.cpp)
add_custom_command(
  OUTPUT ${GEN}/ombrel.ico ${GEN}/icon.png
  COMMAND c++ -std=c++20 -O1 -I${CMAKE_SOURCE_DIR}/app -isystem ${SHIM} ${MKICON_SRC} -o ${GEN}/mkicon
  COMMAND ${GEN}/mkicon ${GEN}/ombrel.ico ${GEN}/icon.png
  DEPENDS ${MKICON_SRC} ${CMAKE_SOURCE_DIR}/app/core/appicon.h ${CMAKE_SOURCE_DIR}/app/core/png.h
  COMMENT "Drawing the program icon")
add_custom_target(appicon DEPENDS ${GEN}/ombrel.ico ${GEN}/icon.png)
