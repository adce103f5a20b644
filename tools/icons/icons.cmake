# The deck's icon sets, built from the icon packages of tools/icons (npm ci
# there, as tools/setup.sh does) and embedded as web/icons/NAME.json.gz.
find_program(OMBREL_NODE node REQUIRED)
set(ICONS_SRC ${CMAKE_SOURCE_DIR}/tools/icons)
set(ICONS_DIR ${CMAKE_BINARY_DIR}/gen/web/icons)
if(NOT EXISTS ${ICONS_SRC}/node_modules)
  message(STATUS "Installing the icon packages (npm ci in tools/icons)")
  execute_process(COMMAND npm ci --silent --no-audit --no-fund WORKING_DIRECTORY ${ICONS_SRC}
    RESULT_VARIABLE icons_rc)
  if(NOT icons_rc EQUAL 0)
    message(FATAL_ERROR "npm ci in tools/icons failed: the deck's icon sets cannot be built")
  endif()
endif()
set(ICON_FILES "")
foreach(k brands fabrands material)
  list(APPEND ICON_FILES ${ICONS_DIR}/${k}.json.gz)
  set_property(GLOBAL APPEND PROPERTY OMBREL_WEB_EXTRA "web/icons/${k}.json.gz|${ICONS_DIR}/${k}.json.gz")
endforeach()
add_custom_command(
  OUTPUT ${ICON_FILES}
  COMMAND ${OMBREL_NODE} ${ICONS_SRC}/mkicons.js ${ICONS_DIR}
  DEPENDS ${ICONS_SRC}/mkicons.js ${ICONS_SRC}/package-lock.json
  COMMENT "Building the deck's icon sets")
add_custom_target(iconsets DEPENDS ${ICON_FILES})
add_dependencies(ombrel_app iconsets)
