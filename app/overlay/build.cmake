# The system tests' key presser (Windows build only).
if(OMBREL_TARGET STREQUAL "win")
  add_executable(ombrel_sendkeys ${CMAKE_SOURCE_DIR}/tests/win/sendkeys.cpp)
  target_compile_definitions(ombrel_sendkeys PRIVATE UNICODE _UNICODE)
  target_link_options(ombrel_sendkeys PRIVATE -municode -static)
  target_link_libraries(ombrel_sendkeys PRIVATE user32)
endif()
