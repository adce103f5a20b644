# tools/voicewav: runs a WAV file through the microphone cleaner and a voice,
# for listening and measuring (host build only).
if(NOT OMBREL_TARGET STREQUAL "win")
  add_executable(voicewav ${CMAKE_SOURCE_DIR}/tools/voicewav.cpp)
  target_link_libraries(voicewav PRIVATE ombrel_app)
endif()

# The sound step's stand-in for Equalizer APO's programs (Windows build only).
if(OMBREL_TARGET STREQUAL "win")
  add_executable(ombrel_notedir ${CMAKE_SOURCE_DIR}/tests/win/notedir.cpp)
  target_compile_definitions(ombrel_notedir PRIVATE UNICODE _UNICODE)
  target_link_options(ombrel_notedir PRIVATE -municode -static)
endif()
