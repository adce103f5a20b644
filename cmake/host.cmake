# Host build: the fake platform, tests under sanitizers, benchmarks.
option(OMBREL_SANITIZE "address and undefined-behaviour sanitizers" ON)
if(OMBREL_SANITIZE)
  target_compile_options(ombrel_app PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(ombrel_app PUBLIC -fsanitize=address,undefined)
  # Under the sanitizers, -O2 with full debug information compiles about four
  # times slower than -O1 with line tables (-g1), which still give every
  # sanitizer report its files, lines and functions.
  if(OMBREL_TEST_BUILD)
    set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
    set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  endif()
endif()
add_executable(ombrel_host ${MAIN_SOURCE})
target_link_libraries(ombrel_host PRIVATE ombrel_app)

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
# OMBREL_FIXTURES (tests/fixturesdir.h, given to every test file) names the
# fixtures folder. Its absolute path is compiled into one small object only, so
# that the test files themselves are the same in any clone and ccache shares them.
add_library(test_fixtures STATIC ${CMAKE_SOURCE_DIR}/tests/fixturesdir.cpp)
target_compile_definitions(test_fixtures PRIVATE OMBREL_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
target_compile_options(test_fixtures PUBLIC -include ${CMAKE_SOURCE_DIR}/tests/fixturesdir.h)

set(OMBREL_TEST_TMP ${CMAKE_BINARY_DIR}/testtmp)
file(MAKE_DIRECTORY ${OMBREL_TEST_TMP})

# One test binary per subsystem: tests/<sub>/*_test.cpp -> test_<sub>.
file(GLOB TEST_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*)
foreach(dir ${TEST_DIRS})
  get_filename_component(sub ${dir} NAME)
  if(sub STREQUAL "win" OR sub STREQUAL "fixtures" OR sub STREQUAL "e2e" OR sub STREQUAL "steps" OR NOT IS_DIRECTORY ${dir})
    continue()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT srcs)
    continue()
  endif()
  file(GLOB_RECURSE helpers CONFIGURE_DEPENDS ${dir}/*_util.cpp)
  add_executable(test_${sub} ${srcs} ${helpers})
  target_include_directories(test_${sub} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_${sub} PRIVATE ombrel_app test_fixtures GTest::gtest GTest::gtest_main)
  if(OMBREL_SANITIZE AND OMBREL_TEST_BUILD)
    # The test files themselves (GoogleTest's macros under both sanitizers)
    # compile in 60 % of the time at -O0; the code under test keeps -O1.
    target_compile_options(test_${sub} PRIVATE -O0)
  endif()
  # Test folders go under the build, which the test command empties before each run.
  gtest_discover_tests(test_${sub} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "TMPDIR=${OMBREL_TEST_TMP}")
endforeach()

# Benchmarks: bench/<name>.cpp -> bench_<name>; run on demand.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  file(GLOB BENCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(b ${BENCHES})
    get_filename_component(n ${b} NAME_WE)
    add_executable(bench_${n} ${b})
    target_link_libraries(bench_${n} PRIVATE ombrel_app benchmark::benchmark benchmark::benchmark_main)
    target_include_directories(bench_${n} PRIVATE ${CMAKE_SOURCE_DIR}/tests)  # the tests' shared documents
    # What one benchmark alone links (a subsystem's build.cmake declares it).
    if(TARGET bench_${n}_peers)
      target_link_libraries(bench_${n} PRIVATE bench_${n}_peers)
    endif()
  endforeach()
endif()

# The program's side of the crosshair rules, printed for the page's tests.
add_executable(xhair_dump ${CMAKE_SOURCE_DIR}/tests/page/xhair_dump.cpp)
target_link_libraries(xhair_dump PRIVATE ombrel_app)
