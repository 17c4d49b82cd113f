#pragma once
// The C++ number types that map onto a kind of platform::Number, and the
// conversions both ways. The word-sized kinds (NumberKind::Int and UInt) have
// no C++ type of their own: make them with platform::Number::fromInt/fromUInt.

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "platform/core/Number.h"

namespace Baselith {

template <class T>
concept NumberValue = std::same_as<T, std::int8_t> || std::same_as<T, std::int16_t> || std::same_as<T, std::int32_t> ||
    std::same_as<T, std::int64_t> || std::same_as<T, std::uint8_t> || std::same_as<T, std::uint16_t> ||
    std::same_as<T, std::uint32_t> || std::same_as<T, std::uint64_t> || std::same_as<T, float> ||
    std::same_as<T, double>;

// A number of T's own width and kind.
template <NumberValue T>
platform::Number makeNumber(T value) {
  using platform::Number;
  if constexpr (std::is_same_v<T, std::int8_t>) return Number::fromInt8(value);
  if constexpr (std::is_same_v<T, std::int16_t>) return Number::fromInt16(value);
  if constexpr (std::is_same_v<T, std::int32_t>) return Number::fromInt32(value);
  if constexpr (std::is_same_v<T, std::int64_t>) return Number::fromInt64(value);
  if constexpr (std::is_same_v<T, std::uint8_t>) return Number::fromUInt8(value);
  if constexpr (std::is_same_v<T, std::uint16_t>) return Number::fromUInt16(value);
  if constexpr (std::is_same_v<T, std::uint32_t>) return Number::fromUInt32(value);
  if constexpr (std::is_same_v<T, std::uint64_t>) return Number::fromUInt64(value);
  if constexpr (std::is_same_v<T, float>) return Number::fromFloat(value);
  if constexpr (std::is_same_v<T, double>) return Number::fromDouble(value);
}

// The number read through the typed view of T.
template <NumberValue T>
T numberAs(const platform::Number& number) {
  if constexpr (std::is_same_v<T, std::int8_t>) return number.charValue();
  if constexpr (std::is_same_v<T, std::int16_t>) return number.shortValue();
  if constexpr (std::is_same_v<T, std::int32_t>) return number.intValue();
  if constexpr (std::is_same_v<T, std::int64_t>) return number.longLongValue();
  if constexpr (std::is_same_v<T, std::uint8_t>) return number.unsignedCharValue();
  if constexpr (std::is_same_v<T, std::uint16_t>) return number.unsignedShortValue();
  if constexpr (std::is_same_v<T, std::uint32_t>) return number.unsignedIntValue();
  if constexpr (std::is_same_v<T, std::uint64_t>) return number.unsignedLongLongValue();
  if constexpr (std::is_same_v<T, float>) return number.floatValue();
  if constexpr (std::is_same_v<T, double>) return number.doubleValue();
}

// `base` (read through the view of the amount's kind) plus `amount`, as a
// number of the amount's kind. Integer sums saturate at the ends of the
// kind's range; float sums follow IEEE arithmetic in the kind's width.
platform::Number addNumbers(const platform::Number& base, const platform::Number& amount);

}  // namespace Baselith
