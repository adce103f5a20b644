// A small deterministic generator (xorshift) for the build-time picture
// tools, so their pictures keep the same bytes from build to build and
// compiler to compiler.
#pragma once

#include <cstdint>

struct Rng {
  uint64_t s;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return uint32_t(s >> 11);
  }
  float f() { return float(next() % 1000000) / 1000000.0f; }
  float in(float a, float b) { return a + (b - a) * f(); }
};
