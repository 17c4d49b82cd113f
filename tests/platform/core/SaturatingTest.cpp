/*
 * Checks arithmetic that stops at the end of a type's range instead of wrapping, for sums,
 * products and rates per second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/Saturating.h"

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kMaxSigned = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinSigned = std::numeric_limits<std::int64_t>::min();

TEST(Saturating, SumsStopAtTheEndTheyRanPast) {
  EXPECT_EQ(platform::saturatingAdd<std::uint64_t>(1, 2), 3u);
  EXPECT_EQ(platform::saturatingAdd<std::uint64_t>(kMax - 1, 1), kMax);
  EXPECT_EQ(platform::saturatingAdd<std::uint64_t>(kMax, kMax), kMax);
  EXPECT_EQ(platform::saturatingAdd<std::int64_t>(kMaxSigned, 1), kMaxSigned);
  EXPECT_EQ(platform::saturatingAdd<std::int64_t>(kMinSigned, -1), kMinSigned);
  // Opposite ends cannot overflow: -2^63 + (2^63 - 1) = -1, so nothing is clamped.
  EXPECT_EQ(platform::saturatingAdd<std::int64_t>(kMinSigned, kMaxSigned), -1);
  EXPECT_EQ(platform::saturatingAdd<std::int8_t>(100, 100), 127);
  // Being a static_assert, it also requires the function to work at compile time.
  static_assert(platform::saturatingAdd<std::uint32_t>(4000000000u, 4000000000u) == 4294967295u);
}

TEST(Saturating, ProductsStopAtTheLargestValue) {
  EXPECT_EQ(platform::saturatingMultiply<std::uint64_t>(3, 8), 24u);
  // kMax / 8 is 2^61 - 1, and times 8 that is 2^64 - 8, which still fits. One more would reach
  // 2^64, so the next line saturates.
  EXPECT_EQ(platform::saturatingMultiply<std::uint64_t>(kMax / 8, 8), kMax / 8 * 8);
  EXPECT_EQ(platform::saturatingMultiply<std::uint64_t>(kMax / 8 + 1, 8), kMax);
  EXPECT_EQ(platform::saturatingMultiply<std::uint64_t>(0, kMax), 0u);
}

TEST(Saturating, RatesPerSecondTruncateAndSaturate) {
  struct Case {
    std::uint64_t amount;
    double seconds;
    std::uint64_t rate;
  } cases[] = {
      {1000, 1.0, 1000}, {1000, 0.5, 2000}, {1001, 2.0, 500}, {0, 0.25, 0},
      {kMax, 0.5, kMax}, {1, 1e-300, kMax}, {5, INFINITY, 0},
  };
  // 1001 over 2 seconds is 500.5, cut to 500. Tiny spans push the quotient past the range and give
  // kMax, while an infinite one gives 0.
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ratePerSecond(c.amount, c.seconds), c.rate) << c.amount << " / " << c.seconds;
  }
}

}  // namespace
