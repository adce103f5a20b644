// Two doubles side by side (GCC's vector types), for loops that the compiler
// does not widen by itself (the crosshair's layers, the voice's phases): each
// operation works on both lanes at once and gives each lane exactly what the
// plain double operation gives.
#pragma once

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace om {

typedef double V2 __attribute__((vector_size(16)));
typedef long long M2 __attribute__((vector_size(16)));  // a comparison's result: all ones where it holds
typedef int I2 __attribute__((vector_size(8)));

inline V2 load2(const double* p) {
  V2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store2(double* p, V2 v) { std::memcpy(p, &v, sizeof v); }
// Each lane rounded to a float and back, as double(float(x)) does.
inline V2 viaFloat(V2 x) {
#ifdef __SSE2__
  return V2(_mm_cvtps_pd(_mm_cvtpd_ps(__m128d(x))));  // without the zeroing a two-float vector brings
#else
  typedef float F2 __attribute__((vector_size(8)));
  return __builtin_convertvector(__builtin_convertvector(x, F2), V2);
#endif
}
// 1 in the lanes where m holds, +0 in the others.
inline V2 oneWhere(M2 m) {
  const M2 one = m & M2{0x3FF0000000000000ll, 0x3FF0000000000000ll};
  V2 v;
  std::memcpy(&v, &one, sizeof v);
  return v;
}
// Lane 0 of each, and lane 1 of each.
inline V2 lows(V2 a, V2 b) { return __builtin_shuffle(a, b, M2{0, 2}); }
inline V2 highs(V2 a, V2 b) { return __builtin_shuffle(a, b, M2{1, 3}); }

}  // namespace om
