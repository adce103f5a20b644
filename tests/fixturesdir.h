// The test fixtures folder (tests/fixtures), as OMBREL_FIXTURES. Every host
// test file sees this header (cmake/host.cmake), so only tests/fixturesdir.cpp
// carries the folder's absolute path.
#pragma once

extern const char kOmbrelFixturesDir[];
#define OMBREL_FIXTURES kOmbrelFixturesDir
