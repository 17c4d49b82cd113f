#pragma once
// Helpers on byte sequences: an MD5 digest as text, raw bytes of values and
// back, unpadded base64url text, fixed-width reads from the start of the data
// (missing bytes read as zero, never past the end) and a guarded conversion of
// a 64-bit float to a 32-bit unsigned integer.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Baselith {

// A byte sequence, and a read-only view of one (a Data converts to it).
using Data = std::vector<std::uint8_t>;
using DataView = std::span<const std::uint8_t>;

// The bytes of a text, and a text of the bytes (no conversion of any kind).
inline DataView bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string_view textOf(DataView data) { return {reinterpret_cast<const char*>(data.data()), data.size()}; }

// MD5 digest (RFC 1321) of all bytes: 32 lower-case hexadecimal characters.
std::string md5(DataView data);

// The value's raw in-memory bytes, in the machine's byte order.
template <typename T>
requires std::is_trivially_copyable_v<T> Data fromValue(const T& value) {
  Data data(sizeof(T));
  std::memcpy(data.data(), &value, sizeof(T));
  return data;
}

// A number whose raw bytes are the first sizeof(T) bytes of the data; absent
// when the data is shorter. Further bytes are ignored.
template <typename T>
requires std::is_arithmetic_v<T> std::optional<T> toValue(DataView data) {
  if (data.size() < sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, data.data(), sizeof(T));
  return value;
}

// Base64 with the URL-safe alphabet ("-" and "_" in place of "+" and "/") and
// without "=" padding (RFC 4648, section 5).
std::string base64URLString(DataView data);

// Little-endian reads of the first bytes; bytes the data lacks count as zero.
std::uint8_t loadUInt8(DataView data);
std::uint16_t loadUInt16(DataView data);
std::uint32_t loadUInt32(DataView data);
// A float whose bit pattern is the first four bytes, the first the highest;
// bytes the data lacks count as zero.
float bigEndianFloat(DataView data);

// The value truncated toward zero when it lies in 0 ... 4294967295 inclusive;
// 0 for anything else (negative, too large, not a number).
std::uint32_t toUInt32(double value);

}  // namespace Baselith
