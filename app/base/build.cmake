# The JSON reader's fuzz target, beside the library's (OMBREL_FUZZ: see
# app/games/build.cmake and tools/fuzz.sh).
if(OMBREL_FUZZ AND NOT OMBREL_TARGET STREQUAL "win")
  add_executable(fuzz_json ${CMAKE_SOURCE_DIR}/tests/fuzz/json_fuzz.cpp)
  target_link_libraries(fuzz_json PRIVATE ombrel_app)
  target_link_options(fuzz_json PRIVATE -fsanitize=fuzzer)
endif()
