# tools/voicewav: runs a WAV file through the microphone cleaner and a voice,
# for listening and measuring (host build only).
if(NOT OMBREL_TARGET STREQUAL "win")
  add_executable(voicewav ${CMAKE_SOURCE_DIR}/tools/voicewav.cpp)
  target_link_libraries(voicewav PRIVATE ombrel_app)
endif()
