# The system tests' key presser (Windows build only), and the crosshair
# renders bench/render_wine.sh times.
if(OMBREL_TARGET STREQUAL "win")
  add_executable(ombrel_rendertime ${CMAKE_SOURCE_DIR}/tests/win/rendertime.cpp)
  target_link_libraries(ombrel_rendertime PRIVATE ombrel_app -static -static-libgcc -static-libstdc++)
  target_include_directories(ombrel_rendertime PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_executable(ombrel_sendkeys ${CMAKE_SOURCE_DIR}/tests/win/sendkeys.cpp)
  target_compile_definitions(ombrel_sendkeys PRIVATE UNICODE _UNICODE)
  target_link_options(ombrel_sendkeys PRIVATE -municode -static)
  target_link_libraries(ombrel_sendkeys PRIVATE user32)
endif()
