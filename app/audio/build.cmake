# tools/voicewav: runs a WAV file through the microphone cleaner and a voice,
# for listening and measuring (host build only).
if(NOT OMBREL_TARGET STREQUAL "win")
  add_executable(voicewav ${CMAKE_SOURCE_DIR}/tools/voicewav.cpp)
  target_link_libraries(voicewav PRIVATE ombrel_app)
endif()

# The voice path's per-bin and per-sample loops run two values at a time only
# where the compiler may take floating-point arithmetic as free of traps and of
# errno (the program never turns on floating-point exceptions nor reads errno
# after a math function).
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/app/audio/dsp.cpp ${CMAKE_SOURCE_DIR}/app/audio/pitch.cpp
  ${CMAKE_SOURCE_DIR}/app/audio/voicedsp.cpp ${CMAKE_SOURCE_DIR}/app/audio/voiceclean.cpp
  PROPERTIES COMPILE_OPTIONS "-fno-trapping-math;-fno-math-errno")

# bench/voice.cpp sets the voice chain beside Rubber Band's real-time pitch
# shifter (librubberband-dev) when it is installed; only that benchmark links it.
if(NOT OMBREL_TARGET STREQUAL "win")
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(RUBBERBAND QUIET IMPORTED_TARGET rubberband)
  endif()
  if(RUBBERBAND_FOUND)
    add_library(bench_voice_peers INTERFACE)
    target_link_libraries(bench_voice_peers INTERFACE PkgConfig::RUBBERBAND)
    target_compile_definitions(bench_voice_peers INTERFACE OMBREL_RUBBERBAND=1)
  endif()
endif()

# The sound step's stand-in for Equalizer APO's programs (Windows build only).
if(OMBREL_TARGET STREQUAL "win")
  add_executable(ombrel_notedir ${CMAKE_SOURCE_DIR}/tests/win/notedir.cpp)
  target_compile_definitions(ombrel_notedir PRIVATE UNICODE _UNICODE)
  target_link_options(ombrel_notedir PRIVATE -municode -static)
endif()
