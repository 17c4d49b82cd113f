/*
 * Moves dynamically typed values in and out of the coders. Encoding compares the type held in the
 * std::any with a fixed list and writes the match; decoding has no type to go by, so it requests
 * one kind after another until one succeeds. Arrays and maps recurse by wrapping their elements in
 * AnyEncodable or AnyDecodable, whose own coding functions lead back here. The literal helpers at
 * the end build containers of exactly the types that encoding looks for.
 */
#include "Baselith/Foundation/AnyCodable.h"

#include <typeindex>

#include "platform/core/Number.h"

namespace Baselith {

namespace detail {

namespace {

[[noreturn]] void notEncodable(const std::any& value, const Encoder& encoder) {
  throw EncodingError(value, {encoder.codingPath(), "AnyEncodable value cannot be encoded", nullptr});
}

// A boxed number is written at its own kind and width.
void encodeNumber(const platform::Number& n, SingleValueEncodingContainer& c) {
  using K = platform::NumberKind;
  // Int shares a case with Int64 and UInt with UInt64, so word-sized numbers are written as 64
  // bits. There is no default, so a new NumberKind needs its own case or nothing is written for
  // it.
  switch (n.kind()) {
    case K::Int8:
      c.encode(n.charValue());
      break;
    case K::Int16:
      c.encode(n.shortValue());
      break;
    case K::Int32:
      c.encode(n.intValue());
      break;
    case K::Int64:
    case K::Int:
      c.encode(n.longLongValue());
      break;
    case K::UInt8:
      c.encode(n.unsignedCharValue());
      break;
    case K::UInt16:
      c.encode(n.unsignedShortValue());
      break;
    case K::UInt32:
      c.encode(n.unsignedIntValue());
      break;
    case K::UInt64:
    case K::UInt:
      c.encode(n.unsignedLongLongValue());
      break;
    case K::Float:
      c.encode(n.floatValue());
      break;
    case K::Double:
      c.encode(n.doubleValue());
      break;
  }
}

// Writes `value` when it holds a T.
template <typename T>
bool encodeIf(const std::any& value, SingleValueEncodingContainer& c) {
  // The pointer form of any_cast yields null on a mismatch instead of throwing. It matches the
  // exact type without conversions, which is why encodeAny lists both std::int64_t and long long:
  // they can be distinct types of the same width.
  if (const T* v = std::any_cast<T>(&value)) {
    c.encode(*v);
    return true;
  }
  return false;
}

template <typename... T>
bool encodeScalar(const std::any& value, SingleValueEncodingContainer& c) {
  // The fold stops at the first type that matches, so at most one value is written.
  return (encodeIf<T>(value, c) || ...);
}

}  // namespace

void encodeAny(const std::any& value, Encoder& encoder) {
  auto c = encoder.singleValueContainer();
  if (auto* number = std::any_cast<platform::Number>(&value)) {
    encodeNumber(*number, c);
  } else if (std::any_cast<Null>(&value) || std::any_cast<std::monostate>(&value) || !value.has_value()) {
    // Three forms of nothing end as null: a Null object, the monostate left by wrapping, and a
    // std::any that holds no value.
    c.encodeNil();
  } else if (encodeScalar<bool, std::int64_t, long long, std::int8_t, std::int16_t, std::int32_t, std::uint64_t,
                          unsigned long long, std::uint8_t, std::uint16_t, std::uint32_t, float, double, std::string,
                          CodingNode::Date, URL>(value, c)) {
    // written
  } else if (auto* array = std::any_cast<std::vector<std::any>>(&value)) {
    // Wrapping turns an element without a value into monostate, which the nested call then writes
    // as null.
    std::vector<AnyEncodable> wrapped(array->begin(), array->end());
    c.encode(wrapped);
  } else if (auto* map = std::any_cast<std::map<std::string, std::any>>(&value)) {
    std::map<std::string, AnyEncodable> wrapped(map->begin(), map->end());
    c.encode(wrapped);
  } else if (auto* hashed = std::any_cast<AnyHashableMap>(&value)) {
    std::map<std::string, AnyEncodable> wrapped;
    for (const auto& [key, element] : *hashed) {
      // Keys are never converted: the integer key 1 is refused, not written as "1". The throw
      // comes before c.encode, so no part of the map has been written by then.
      if (!key.text()) notEncodable(value, encoder);
      wrapped.emplace(*key.text(), element);
    }
    c.encode(wrapped);
  } else {
    notEncodable(value, encoder);
  }
}

std::any decodeAny(Decoder& decoder) {
  const auto c = decoder.singleValueContainer();
  if (c.decodeNil()) return Null{};
  // The order decides the resulting type. Unsigned is reached only when the signed request fails,
  // and double only when both integer requests fail, so an integer is not turned into a double
  // while an integer type can take it.
  if (auto b = c.tryDecode<bool>()) return *b;
  if (auto i = c.tryDecode<std::int64_t>()) return *i;
  if (auto u = c.tryDecode<std::uint64_t>()) return *u;
  if (auto d = c.tryDecode<double>()) return *d;
  if (auto s = c.tryDecode<std::string>()) return std::move(*s);
  // A nested element that cannot be decoded fails the whole array or map
  // request; the next kind is tried.
  try {
    auto elements = c.decode<std::vector<AnyDecodable>>();
    std::vector<std::any> values;
    values.reserve(elements.size());
    for (auto& element : elements) values.push_back(element.value());
    return values;
  } catch (const DecodingError&) {
  }
  try {
    auto entries = c.decode<std::map<std::string, AnyDecodable>>();
    std::map<std::string, std::any> values;
    for (auto& [key, element] : entries) values.emplace(key, element.value());
    return values;
  } catch (const DecodingError&) {
  }
  // Failures of nested elements were caught above, so the path given here is that of this value
  // and not of the element that failed.
  throw DecodingError::dataCorrupted(c.codingPath(), "AnyDecodable value cannot be decoded");
}

}  // namespace detail

namespace {
template <typename Wrapper>
Wrapper arrayOf(std::initializer_list<Wrapper> elements) {
  std::vector<std::any> values;
  values.reserve(elements.size());
  // The bare values are stored, not the wrappers, because encodeAny has no case for a wrapper held
  // inside a std::any.
  for (const auto& element : elements) values.push_back(element.value());
  return Wrapper(std::move(values));
}

// Keys of different kinds never collide, since the variant compares the alternative first: true, 1
// and 1.0 make three entries.
template <typename Wrapper>
Wrapper dictionaryOf(std::initializer_list<std::pair<AnyHashable, Wrapper>> entries) {
  AnyHashableMap map;
  // emplace keeps the first value of a repeated key.
  for (const auto& [key, element] : entries) map.emplace(key, element.value());
  return Wrapper(std::move(map));
}
}  // namespace

AnyEncodable AnyEncodable::array(std::initializer_list<AnyEncodable> elements) { return arrayOf(elements); }
AnyEncodable AnyEncodable::dictionary(std::initializer_list<std::pair<AnyHashable, AnyEncodable>> entries) {
  return dictionaryOf(entries);
}
AnyCodable AnyCodable::array(std::initializer_list<AnyCodable> elements) { return arrayOf(elements); }
AnyCodable AnyCodable::dictionary(std::initializer_list<std::pair<AnyHashable, AnyCodable>> entries) {
  return dictionaryOf(entries);
}

}  // namespace Baselith
