# The library's fuzz target: a clang host build with -DOMBREL_FUZZ=ON (see tools/fuzz.sh).
option(OMBREL_FUZZ "libFuzzer targets (clang host build)" OFF)
if(OMBREL_FUZZ AND NOT OMBREL_TARGET STREQUAL "win")
  target_compile_options(ombrel_app PUBLIC -fsanitize=fuzzer-no-link)
  add_executable(fuzz_games ${CMAKE_SOURCE_DIR}/tests/fuzz/games_fuzz.cpp)
  target_link_libraries(fuzz_games PRIVATE ombrel_app)
  target_link_options(fuzz_games PRIVATE -fsanitize=fuzzer)
endif()

# The system tests' stand-in game (Windows build only).
if(OMBREL_TARGET STREQUAL "win")
  add_executable(ombrel_fakegame ${CMAKE_SOURCE_DIR}/tests/win/fakegame.cpp)
  target_compile_definitions(ombrel_fakegame PRIVATE UNICODE _UNICODE)
  target_link_options(ombrel_fakegame PRIVATE -municode -static)
  target_link_libraries(ombrel_fakegame PRIVATE user32 gdi32)
endif()

# The system tests' stand-in Discord client (Windows build only).
if(OMBREL_TARGET STREQUAL "win")
  add_executable(ombrel_fakediscord ${CMAKE_SOURCE_DIR}/tests/win/fakediscord.cpp)
  target_compile_definitions(ombrel_fakediscord PRIVATE UNICODE _UNICODE)
  target_link_options(ombrel_fakediscord PRIVATE -municode -static)
endif()
