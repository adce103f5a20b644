# Pictures of the panel made at build time and embedded with the web folder:
# the scene photos painted by tools/mkscenes (our own procedural landscapes,
# KEY.jpg 1920 x 1080 and KEY-s.jpg 480 x 270) and the program icon.
set(SCENE_KEYS forest jungle snowline trenches marsh inferno assault helicopter overpass warehouse ruins dust
    market alley factory street courtyard atrium sunset greenway coastroad circuit autumn)
set(SCENE_DIR ${CMAKE_BINARY_DIR}/gen/web/scenes)
file(MAKE_DIRECTORY ${SCENE_DIR})
set(SCENE_FILES "")
foreach(k ${SCENE_KEYS})
  foreach(f ${k}.jpg ${k}-s.jpg)
    list(APPEND SCENE_FILES ${SCENE_DIR}/${f})
    set_property(GLOBAL APPEND PROPERTY OMBREL_WEB_EXTRA "web/scenes/${f}|${SCENE_DIR}/${f}")
  endforeach()
endforeach()
ombrel_build_tool(${CMAKE_BINARY_DIR}/gen/mkscenes "-std=c++20;-O2;-pthread" ${CMAKE_SOURCE_DIR}/tools/mkscenes.cpp)
add_custom_command(
  OUTPUT ${SCENE_FILES}
  COMMAND ${CMAKE_BINARY_DIR}/gen/mkscenes ${SCENE_DIR}
  DEPENDS ${CMAKE_BINARY_DIR}/gen/mkscenes
  COMMENT "Painting the scene photos")
add_custom_target(scenes DEPENDS ${SCENE_FILES})

# The page's icon is the program icon drawn by tools/mkicon (app/core/build.cmake).
set_property(GLOBAL APPEND PROPERTY OMBREL_WEB_EXTRA "web/icon.png|${CMAKE_BINARY_DIR}/gen/icon.png")

# The embedded files are made by their own targets first, so no two targets
# run the same painter at once in a parallel build.
add_dependencies(ombrel_app scenes appicon)
