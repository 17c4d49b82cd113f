#pragma once
// Small arithmetic shared by the graphs' geometry.

#include <algorithm>
#include <cmath>

namespace Vistel {

// v truncated toward zero to a whole number.
inline double trunc(double v) { return std::trunc(v); }

// numerator / denominator as a finite number: a zero or non-finite
// denominator and a NaN result give 0, and the result stays within a million
// (of the plot's height or width) so that no coordinate runs off to infinity.
inline double boundedFraction(double numerator, double denominator) {
  constexpr double kLimit = 1e6;
  if (denominator == 0 || !std::isfinite(denominator)) return 0;
  const double f = numerator / denominator;
  if (std::isnan(f)) return 0;
  return std::clamp(f, -kLimit, kLimit);
}

}  // namespace Vistel
