#pragma once
// Arithmetic that holds at the ends of the range instead of wrapping:
// counters and totals stop at the largest value (and signed sums at the
// smallest), so a huge or hostile number never turns into a small one.

#include <concepts>
#include <cstdint>
#include <limits>

namespace platform {

// a + b, or the end of T's range the sum ran past.
template <std::integral T>
constexpr T saturatingAdd(T a, T b) {
  T sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Only a positive amount can overflow upward (for unsigned types always).
  return (std::is_unsigned_v<T> || b > 0) ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

// a * b for unsigned numbers, or the largest value when the product does not fit.
template <std::unsigned_integral T>
constexpr T saturatingMultiply(T a, T b) {
  T product;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<T>::max() : product;
}

// An amount counted over `seconds` (> 0) as a whole rate per second:
// amount times 1.0 / seconds, truncated; the largest value from 2^64 on.
inline std::uint64_t ratePerSecond(std::uint64_t amount, double seconds) {
  const double rate = static_cast<double>(amount) * (1.0 / seconds);
  if (!(rate >= 0)) return 0;  // not a number
  if (rate >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(rate);
}

}  // namespace platform
