#pragma once
// Clamping of any ordered value.

#include <concepts>

namespace Baselith {

// The value limited to lower ... upper: first raised to the lower bound, then
// lowered to the upper one, so a lower bound above the upper bound gives the
// upper bound.
template <std::totally_ordered T>
T clamped(const T& value, const T& lower, const T& upper) {
  T result = value < lower ? lower : value;
  return upper < result ? upper : result;
}

}  // namespace Baselith
