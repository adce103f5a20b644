# The deck step's typing probe (Windows build only).
if(OMBREL_TARGET STREQUAL "win")
  add_executable(ombrel_typeprobe ${CMAKE_SOURCE_DIR}/tests/win/typeprobe.cpp)
  target_compile_definitions(ombrel_typeprobe PRIVATE UNICODE _UNICODE)
  target_link_options(ombrel_typeprobe PRIVATE -municode -static)
  target_link_libraries(ombrel_typeprobe PRIVATE user32)
endif()
