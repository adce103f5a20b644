// Number texts for overlays, toasts and cache keys.
#pragma once

#include <string>

namespace om {

// One decimal, rounding half away from zero: 2.25 -> "2.3", -0.05 -> "-0.1",
// 12 -> "12.0". NaN gives "0.0"; magnitudes beyond 1e15 are held at 1e15.
std::string ftoa1(double x);

}  // namespace om
