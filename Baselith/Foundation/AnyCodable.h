#pragma once
// Type-erased coding values: AnyEncodable, AnyDecodable and AnyCodable each
// wrap one dynamically typed value (std::any) so that data of varying shape
// can pass through the coders of Coding.h (JSON, property lists).
//
// The kinds decoding produces and encoding recognises:
//   std::monostate                 the empty value (what an absent value becomes)
//   Null                           the null object (what a decoded null becomes)
//   platform::Number               written at its own kind and width
//   bool
//   signed and unsigned integers of 8, 16, 32 and 64 bits (int64_t is the word size)
//   float, double
//   std::string
//   std::chrono::system_clock::time_point, URL   in the coder's own representation
//   std::vector<std::any>          an element without a value is written as null
//   std::map<std::string, std::any>
//   AnyHashableMap                 made by dictionary(); written only when every key is text
// Decoding yields Null, bool, std::int64_t, std::uint64_t, double, std::string,
// std::vector<std::any> and std::map<std::string, std::any>, nested to any depth.
// Anything else fails to encode with "AnyEncodable value cannot be encoded";
// a wrapped value's own encode() is never used.

#include <any>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Baselith/Foundation/Coding.h"

namespace Baselith {

// A map key of a dictionary literal: text, an integer, a float or a Boolean.
class AnyHashable {
 public:
  AnyHashable(const char* text) : key_(std::string(text)) {}
  AnyHashable(std::string text) : key_(std::move(text)) {}
  AnyHashable(bool value) : key_(value) {}
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) AnyHashable(T value)
      : key_(static_cast<std::int64_t>(value)) {}
  AnyHashable(double value) : key_(value) {}

  const std::string* text() const { return std::get_if<std::string>(&key_); }
  friend bool operator==(const AnyHashable&, const AnyHashable&) = default;
  friend bool operator<(const AnyHashable& a, const AnyHashable& b) { return a.key_ < b.key_; }

 private:
  std::variant<bool, std::int64_t, double, std::string> key_;
};
using AnyHashableMap = std::map<AnyHashable, std::any>;

namespace detail {

// What a value becomes when it is wrapped: absent values (nullptr, an empty
// optional or std::any) become the empty value, text of every form becomes
// std::string, and everything else is kept as it is.
template <typename T>
std::any wrapValue(T&& value) {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<V, std::nullptr_t> || std::is_same_v<V, std::nullopt_t>) {
    return std::monostate{};
  } else if constexpr (std::is_same_v<V, std::any>) {
    return value.has_value() ? std::any(std::forward<T>(value)) : std::any(std::monostate{});
  } else if constexpr (IsOptional<V>::value) {
    return value ? wrapValue(*std::forward<T>(value)) : std::any(std::monostate{});
  } else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>) {
    return value ? std::any(std::string(value)) : std::any(std::monostate{});
  } else if constexpr (std::is_array_v<std::remove_reference_t<T>> &&
                       std::is_same_v<std::remove_cv_t<std::remove_extent_t<std::remove_reference_t<T>>>, char>) {
    return std::string(value);
  } else if constexpr (std::is_same_v<V, std::string_view>) {
    return std::string(value);
  } else if constexpr (std::is_same_v<V, char>) {
    return std::string(1, value);
  } else {
    return std::any(std::forward<T>(value));
  }
}

void encodeAny(const std::any& value, Encoder& encoder);
std::any decodeAny(Decoder& decoder);

// The construction the three types share.
template <typename Self>
class AnyValue {
 public:
  AnyValue() : value_(std::monostate{}) {}
  template <typename T>
  requires(!std::is_base_of_v<AnyValue, std::remove_cvref_t<T>>) AnyValue(T&& value)
      : value_(wrapValue(std::forward<T>(value))) {}

  // A copy of the wrapped value (objects inside are shared, as std::any copies them).
  const std::any& value() const { return value_; }

 private:
  std::any value_;
};

}  // namespace detail

class AnyEncodable : public detail::AnyValue<AnyEncodable> {
 public:
  using AnyValue::AnyValue;
  // An array literal: the elements' values, in order.
  static AnyEncodable array(std::initializer_list<AnyEncodable> elements);
  // A dictionary literal: a repeated key keeps the value of its first occurrence.
  static AnyEncodable dictionary(std::initializer_list<std::pair<AnyHashable, AnyEncodable>> entries);

  void encode(Encoder& encoder) const { detail::encodeAny(value(), encoder); }
};

class AnyDecodable : public detail::AnyValue<AnyDecodable> {
 public:
  using AnyValue::AnyValue;
  static AnyDecodable decode(Decoder& decoder) { return AnyDecodable(detail::decodeAny(decoder)); }
};

class AnyCodable : public detail::AnyValue<AnyCodable> {
 public:
  using AnyValue::AnyValue;
  static AnyCodable array(std::initializer_list<AnyCodable> elements);
  static AnyCodable dictionary(std::initializer_list<std::pair<AnyHashable, AnyCodable>> entries);

  void encode(Encoder& encoder) const { detail::encodeAny(value(), encoder); }
  static AnyCodable decode(Decoder& decoder) { return AnyCodable(detail::decodeAny(decoder)); }
};

}  // namespace Baselith
