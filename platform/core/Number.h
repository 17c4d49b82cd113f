#pragma once
// A boxed number that remembers the width and kind it was made from and reads
// back through typed views. Every conversion is defined: floating values that
// do not fit the target integer saturate, not-a-number reads as 0, and signed
// to unsigned reinterprets the two's-complement bit pattern.

#include <cstdint>
#include <string>

namespace platform {

enum class NumberKind : std::uint8_t {
  Int8,
  Int16,
  Int32,
  Int64,
  Int,  // word-sized signed integer (64 bits here), distinct from Int64
  UInt8,
  UInt16,
  UInt32,
  UInt64,
  UInt,  // word-sized unsigned integer (64 bits here), distinct from UInt64
  Float,
  Double,
};

class Number {
 public:
  Number() : Number(std::int64_t{0}, NumberKind::Int) {}

  static Number fromInt8(std::int8_t v) { return Number(std::int64_t{v}, NumberKind::Int8); }
  static Number fromInt16(std::int16_t v) { return Number(std::int64_t{v}, NumberKind::Int16); }
  static Number fromInt32(std::int32_t v) { return Number(std::int64_t{v}, NumberKind::Int32); }
  static Number fromInt64(std::int64_t v) { return Number(v, NumberKind::Int64); }
  static Number fromInt(std::int64_t v) { return Number(v, NumberKind::Int); }
  static Number fromUInt8(std::uint8_t v) { return Number(std::uint64_t{v}, NumberKind::UInt8); }
  static Number fromUInt16(std::uint16_t v) { return Number(std::uint64_t{v}, NumberKind::UInt16); }
  static Number fromUInt32(std::uint32_t v) { return Number(std::uint64_t{v}, NumberKind::UInt32); }
  static Number fromUInt64(std::uint64_t v) { return Number(v, NumberKind::UInt64); }
  static Number fromUInt(std::uint64_t v) { return Number(v, NumberKind::UInt); }
  static Number fromFloat(float v) { return Number(static_cast<double>(v), NumberKind::Float); }
  static Number fromDouble(double v) { return Number(v, NumberKind::Double); }

  NumberKind kind() const { return kind_; }
  bool isFloatingPoint() const { return kind_ == NumberKind::Float || kind_ == NumberKind::Double; }
  bool isSignedInteger() const;
  bool isUnsignedInteger() const;

  // Typed views.
  std::int64_t longLongValue() const;           // floats truncate toward zero, saturating
  std::uint64_t unsignedLongLongValue() const;  // negatives give their two's-complement pattern
  double doubleValue() const;
  float floatValue() const;
  std::int8_t charValue() const { return static_cast<std::int8_t>(longLongValue()); }
  std::uint8_t unsignedCharValue() const { return static_cast<std::uint8_t>(unsignedLongLongValue()); }
  std::int16_t shortValue() const { return static_cast<std::int16_t>(longLongValue()); }
  std::uint16_t unsignedShortValue() const { return static_cast<std::uint16_t>(unsignedLongLongValue()); }
  std::int32_t intValue() const { return static_cast<std::int32_t>(longLongValue()); }
  std::uint32_t unsignedIntValue() const { return static_cast<std::uint32_t>(unsignedLongLongValue()); }
  std::int64_t integerValue() const { return longLongValue(); }
  std::uint64_t unsignedIntegerValue() const { return unsignedLongLongValue(); }
  bool boolValue() const;

  // Plain decimal text: integers in full, floating values as the shortest
  // text that reads back as the same value, always with a full stop.
  std::string description() const;

  // Equal when both denote the same numeric value (1 == 1.0).
  friend bool operator==(const Number& a, const Number& b);

 private:
  Number(std::int64_t v, NumberKind k) : kind_(k) { storage_.i = v; }
  Number(std::uint64_t v, NumberKind k) : kind_(k) { storage_.u = v; }
  Number(double v, NumberKind k) : kind_(k) { storage_.d = v; }

  union {
    std::int64_t i;
    std::uint64_t u;
    double d;
  } storage_{};
  NumberKind kind_;
};

// Saturating conversions from a 64-bit float; not-a-number gives 0.
std::int64_t saturatingToInt64(double v);
std::uint64_t saturatingToUInt64(double v);

}  // namespace platform
