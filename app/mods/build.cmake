# The mods feature: zip archives are inflated with zlib.
target_link_libraries(ombrel_app PUBLIC z)
# The archive reader's fuzz target (a clang host build with -DOMBREL_FUZZ=ON, see tools/fuzz.sh).
if(OMBREL_FUZZ AND NOT OMBREL_TARGET STREQUAL "win")
  add_executable(fuzz_zip ${CMAKE_SOURCE_DIR}/tests/fuzz/zip_fuzz.cpp)
  target_link_libraries(fuzz_zip PRIVATE ombrel_app)
  target_link_options(fuzz_zip PRIVATE -fsanitize=fuzzer)
endif()
