#include "base/numfmt.h"

#include <cmath>
#include <cstdint>

namespace om {

std::string ftoa1(double x) {
  // Clamped first: converting NaN or a value beyond int64 is undefined.
  constexpr double kMax = 1e15;
  if (std::isnan(x)) x = 0;
  if (x > kMax) x = kMax;
  if (x < -kMax) x = -kMax;
  int64_t n = int64_t(x * 10 + (x >= 0 ? 0.5 : -0.5));
  int64_t ip = n / 10;
  std::string s = (n < 0 && n > -10) ? "-0" : std::to_string(ip);
  int64_t d = n % 10;
  return s + "." + char('0' + (d < 0 ? -d : d));
}

}  // namespace om
