/*
 * Checks a number that remembers which type it was made from and can be read as a signed or
 * unsigned 64-bit integer, a double or text. Equality goes by value and not by kind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Number.h"

using platform::Number;
using platform::NumberKind;

TEST(Number, KeepsKindOfEveryConstructor) {
  struct Case {
    Number n;
    NumberKind kind;
  };
  const Case cases[] = {
      {Number::fromInt8(1), NumberKind::Int8},     {Number::fromInt16(1), NumberKind::Int16},
      {Number::fromInt32(1), NumberKind::Int32},   {Number::fromInt64(1), NumberKind::Int64},
      {Number::fromInt(1), NumberKind::Int},       {Number::fromUInt8(1), NumberKind::UInt8},
      {Number::fromUInt16(1), NumberKind::UInt16}, {Number::fromUInt32(1), NumberKind::UInt32},
      {Number::fromUInt64(1), NumberKind::UInt64}, {Number::fromUInt(1), NumberKind::UInt},
      {Number::fromFloat(1), NumberKind::Float},   {Number::fromDouble(1), NumberKind::Double},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.n.kind(), c.kind);
    EXPECT_EQ(c.n.longLongValue(), 1);
    EXPECT_EQ(c.n.doubleValue(), 1.0);
  }
  // Equal values of these two still differ in kind, so neither may stand in for the other.
  EXPECT_NE(Number::fromInt(1).kind(), Number::fromInt64(1).kind());
}

TEST(Number, SignedViewsAndTwosComplement) {
  Number minusOne = Number::fromInt8(-1);
  EXPECT_EQ(minusOne.longLongValue(), -1);
  // The sign is extended to 64 bits first, so the result is 2^64 - 1 and not 255.
  EXPECT_EQ(minusOne.unsignedLongLongValue(), std::numeric_limits<std::uint64_t>::max());
  // 2^64 - 7, which is the maximum less 6.
  EXPECT_EQ(Number::fromInt(-7).unsignedLongLongValue(), std::numeric_limits<std::uint64_t>::max() - 6);
  Number big = Number::fromUInt64(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(big.longLongValue(), -1);
  // 2^64 - 1 has no exact double; the nearest is 2^64.
  EXPECT_EQ(big.doubleValue(), 18446744073709551616.0);
}

TEST(Number, FloatingViewsTruncateAndSaturate) {
  EXPECT_EQ(Number::fromDouble(12.9).longLongValue(), 12);
  EXPECT_EQ(Number::fromDouble(-12.9).longLongValue(), -12);
  EXPECT_EQ(Number::fromDouble(1e300).longLongValue(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(Number::fromDouble(-1e300).longLongValue(), std::numeric_limits<std::int64_t>::min());
  // Converting NaN to an integer is undefined in C++, so it needs a case of its own, as do values
  // out of range.
  EXPECT_EQ(Number::fromDouble(NAN).longLongValue(), 0);
  EXPECT_EQ(Number::fromDouble(NAN).unsignedLongLongValue(), 0u);
  EXPECT_EQ(Number::fromDouble(1e300).unsignedLongLongValue(), std::numeric_limits<std::uint64_t>::max());
  // The same result as -1 read as unsigned; a negative value is not clamped to 0.
  EXPECT_EQ(Number::fromDouble(-1.5).unsignedLongLongValue(), std::numeric_limits<std::uint64_t>::max());
  // The float is widened exactly, so this is not the double 0.1.
  EXPECT_EQ(Number::fromFloat(0.1f).doubleValue(), static_cast<double>(0.1f));
}

TEST(Number, DescriptionAndEquality) {
  EXPECT_EQ(Number::fromDouble(12.9).description(), "12.9");
  // The text is made at float precision; the widened double would show digits such as
  // 0.10000000149.
  EXPECT_EQ(Number::fromFloat(0.1f).description(), "0.1");
  EXPECT_EQ(Number::fromInt(-3).description(), "-3");
  EXPECT_EQ(Number::fromUInt64(18446744073709551615ull).description(), "18446744073709551615");
  EXPECT_EQ(Number::fromInt(1), Number::fromDouble(1.0));
  EXPECT_EQ(Number::fromUInt8(255), Number::fromInt64(255));
  // Both have the same 64 bits, so comparing bit patterns would wrongly call them equal.
  EXPECT_FALSE(Number::fromInt(-1) == Number::fromUInt64(std::numeric_limits<std::uint64_t>::max()));
  // Comparing through the integer view would cut 1.5 to 1 and match.
  EXPECT_FALSE(Number::fromDouble(1.5) == Number::fromInt(1));
  EXPECT_FALSE(Number::fromDouble(NAN) == Number::fromDouble(NAN));
}
