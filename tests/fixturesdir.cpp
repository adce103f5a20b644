/*
 * Turns the build's OMBREL_FIXTURES_DIR macro into one linkable constant.
 */
#include "fixturesdir.h"

extern const char kOmbrelFixturesDir[] = OMBREL_FIXTURES_DIR;
