# The panel's scene photos: painted at build time by tools/mkscenes (our own
# procedural landscapes) into gen/web/scenes/, where the embedded web files
# are collected. SCENE_FILES lists every picture; the target `scenes` makes them.
set(SCENE_KEYS forest jungle snowline trenches marsh inferno assault helicopter overpass warehouse ruins dust
    market alley factory street courtyard atrium sunset greenway coastroad circuit autumn)
set(SCENE_DIR ${CMAKE_BINARY_DIR}/gen/web/scenes)
file(MAKE_DIRECTORY ${SCENE_DIR})
set(SCENE_FILES "")
foreach(k ${SCENE_KEYS})
  list(APPEND SCENE_FILES ${SCENE_DIR}/${k}.jpg ${SCENE_DIR}/${k}-s.jpg)
endforeach()
add_custom_command(
  OUTPUT ${SCENE_FILES}
  COMMAND c++ -std=c++20 -O2 -pthread -isystem ${SHIM} ${CMAKE_SOURCE_DIR}/tools/mkscenes.cpp -o ${CMAKE_BINARY_DIR}/gen/mkscenes
  COMMAND ${CMAKE_BINARY_DIR}/gen/mkscenes ${SCENE_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/mkscenes.cpp
  COMMENT "Painting the scene photos")
add_custom_target(scenes ALL DEPENDS ${SCENE_FILES})
