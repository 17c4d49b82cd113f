/*
 * Implements the typed views, text form and equality of a boxed number. The kind selects which
 * union member is meaningful, so the methods test it before choosing how to read the storage.
 * Floating values go through the two saturating functions, since casting an out-of-range double to
 * an integer is undefined in C++.
 */
#include "platform/core/Number.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace platform {

bool Number::isSignedInteger() const {
  switch (kind_) {
    case NumberKind::Int8:
    case NumberKind::Int16:
    case NumberKind::Int32:
    case NumberKind::Int64:
    case NumberKind::Int:
      return true;
    default:
      return false;
  }
}

bool Number::isUnsignedInteger() const { return !isFloatingPoint() && !isSignedInteger(); }

std::int64_t saturatingToInt64(double v) {
  if (std::isnan(v)) return 0;
  // 2^63 is exactly representable; anything at or above it saturates.
  if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  // Strictly less, because -2^63 itself is a valid result. In between, the cast truncates: -2.7
  // gives -2.
  if (v < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

std::uint64_t saturatingToUInt64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  // For example, -1.5 truncates to -1 and reads as 18446744073709551615, while -0.5 gives 0.
  if (v < 0) {
    // A negative float reads as the two's-complement pattern of its truncation.
    return static_cast<std::uint64_t>(saturatingToInt64(v));
  }
  return static_cast<std::uint64_t>(v);
}

std::int64_t Number::longLongValue() const {
  if (isFloatingPoint()) return saturatingToInt64(storage_.d);
  return storage_.i;  // unsigned values keep their bit pattern
}

std::uint64_t Number::unsignedLongLongValue() const {
  if (isFloatingPoint()) return saturatingToUInt64(storage_.d);
  return storage_.u;
}

// Integers beyond 2^53 may be rounded, as a double has 53 significant bits.
double Number::doubleValue() const {
  if (isFloatingPoint()) return storage_.d;
  if (isSignedInteger()) return static_cast<double>(storage_.i);
  return static_cast<double>(storage_.u);
}

float Number::floatValue() const { return static_cast<float>(doubleValue()); }

// Not-a-number compares unequal to zero and so reads as true, although its integer views give 0.
bool Number::boolValue() const {
  if (isFloatingPoint()) return storage_.d != 0.0;
  return storage_.u != 0;
}

std::string Number::description() const {
  if (isFloatingPoint()) {
    if (std::isnan(storage_.d)) return "nan";
    if (std::isinf(storage_.d)) return storage_.d > 0 ? "inf" : "-inf";
    // Shortest text that reads back as the same value of the number's width.
    if (kind_ == NumberKind::Float) return fmt::format("{}", static_cast<float>(storage_.d));
    return fmt::format("{}", storage_.d);
  }
  if (isSignedInteger()) return fmt::format("{}", storage_.i);
  return fmt::format("{}", storage_.u);
}

bool operator==(const Number& a, const Number& b) {
  if (a.isFloatingPoint() || b.isFloatingPoint()) {
    if (a.isFloatingPoint() && b.isFloatingPoint()) return a.storage_.d == b.storage_.d;
    const Number& f = a.isFloatingPoint() ? a : b;
    const Number& n = a.isFloatingPoint() ? b : a;
    double d = f.storage_.d;
    // A fractional value equals no integer. Infinity passes this test and is rejected by the range
    // checks below.
    if (std::isnan(d) || std::trunc(d) != d) return false;
    if (n.isSignedInteger()) {
      // The range test must precede the cast. Comparing as integers stays exact: 9007199254740993
      // differs from 9007199254740992.0, though converting it to double would make them equal.
      return d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<std::int64_t>(d) == n.storage_.i;
    }
    return d >= 0 && d < 18446744073709551616.0 && static_cast<std::uint64_t>(d) == n.storage_.u;
  }
  if (a.isSignedInteger() == b.isSignedInteger()) return a.storage_.u == b.storage_.u;
  const Number& s = a.isSignedInteger() ? a : b;
  const Number& u = a.isSignedInteger() ? b : a;
  // The sign test keeps -1 from equalling 18446744073709551615, which has the same bits.
  return s.storage_.i >= 0 && s.storage_.u == u.storage_.u;
}

}  // namespace platform
