# ombrel.exe: GUI subsystem, statically linked, with its icon resource.
enable_language(RC)
target_compile_definitions(ombrel_app PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
target_link_libraries(ombrel_app PUBLIC shell32 ole32 uuid advapi32 -static)
# The crosshair's layers have AVX2 and AVX-512 paths, picked at run time.
# This compiler cannot align Windows' stack for their 32- and 64-byte
# registers, so its aligned moves are written as unaligned ones (as fast when
# the data is aligned).
set_source_files_properties(${CMAKE_SOURCE_DIR}/app/overlay/layers.cpp PROPERTIES
  COMPILE_OPTIONS "-Wa,-muse-unaligned-vector-move")
set(WIN_RC ${CMAKE_SOURCE_DIR}/app/core/ombrel.rc)
add_executable(ombrel WIN32 ${MAIN_SOURCE} ${WIN_RC})
target_link_libraries(ombrel PRIVATE ombrel_app -static -static-libgcc -static-libstdc++)
set_target_properties(ombrel PROPERTIES OUTPUT_NAME ombrel SUFFIX ".exe")
target_include_directories(ombrel PRIVATE ${CMAKE_BINARY_DIR}/gen)
set_source_files_properties(${WIN_RC} PROPERTIES OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/gen/ombrel.ico)
add_dependencies(ombrel appicon)

# GoogleTest built from Debian's sources for the Windows test binary.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
file(GLOB_RECURSE WIN_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/*_test.cpp)
add_executable(ombrel_wintests ${WIN_TESTS})
target_include_directories(ombrel_wintests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(ombrel_wintests PRIVATE ombrel_app gtest gtest_main -static)
