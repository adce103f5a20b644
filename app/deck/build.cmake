# The deck step's typing probe (Windows build only).
if(OMBREL_TARGET STREQUAL "win")
  add_executable(ombrel_typeprobe ${CMAKE_SOURCE_DIR}/tests/win/typeprobe.cpp)
  target_compile_definitions(ombrel_typeprobe PRIVATE UNICODE _UNICODE)
  target_link_options(ombrel_typeprobe PRIVATE -municode -static)
  target_link_libraries(ombrel_typeprobe PRIVATE user32)
endif()

# tools/popshot: the pop-out deck's picture of a settings file, or of the test
# table into build/page-shots/deck-*.png. The Windows build's copy
# (ombrel_popshot.exe) draws the same table under Wine, to compare the two.
if(NOT OMBREL_TARGET STREQUAL "win")
  add_executable(popshot ${CMAKE_SOURCE_DIR}/tools/popshot.cpp)
  target_include_directories(popshot PRIVATE ${CMAKE_SOURCE_DIR}/tests/deck)
  target_link_libraries(popshot PRIVATE ombrel_app)
else()
  add_executable(ombrel_popshot ${CMAKE_SOURCE_DIR}/tools/popshot.cpp)
  target_include_directories(ombrel_popshot PRIVATE ${CMAKE_SOURCE_DIR}/tests/deck)
  target_link_libraries(ombrel_popshot PRIVATE ombrel_app -static)
endif()

# The icon sets the deck pages draw keys with.
include(${CMAKE_SOURCE_DIR}/tools/icons/icons.cmake)

# The deck's fuzz target: Elgato app files and the pack store's body check
# (a clang host build with -DOMBREL_FUZZ=ON, see tools/fuzz.sh).
if(OMBREL_FUZZ AND NOT OMBREL_TARGET STREQUAL "win")
  add_executable(fuzz_deck ${CMAKE_SOURCE_DIR}/tests/fuzz/deck_fuzz.cpp)
  target_link_libraries(fuzz_deck PRIVATE ombrel_app)
  target_link_options(fuzz_deck PRIVATE -fsanitize=fuzzer)
endif()
