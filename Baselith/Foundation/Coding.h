#pragma once
// A small structured-coding framework. A value encodes itself into an Encoder
// and decodes itself from a Decoder through a single-value container, which
// reads and writes one node of a document tree (CodingNode); arrays and
// string-keyed maps of codable values nest. JSONCoding.h and
// PropertyListCoding.h turn the tree into text or bytes and back.
//
// A type T is encodable when it has `void encode(Encoder&) const` and
// decodable when it has `static T decode(Decoder&)`. Failures throw
// EncodingError or DecodingError, which carry the coding path (the keys and
// indexes that lead from the root to the failing value).

#include <any>
#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace Baselith {

// The null object: what a decoded null becomes.
struct Null {
  friend bool operator==(Null, Null) { return true; }
};

// A URL as its absolute text; written as that text.
struct URL {
  std::string absoluteString;
  friend bool operator==(const URL&, const URL&) = default;
};

// Documents nested deeper than this are refused by the decoders.
inline constexpr int maxCodingDepth = 512;
// A binary property list may name one value from many places; one that
// stands for more values than this is refused.
inline constexpr std::uint64_t maxCodingValues = 1'000'000;

// One node of a document.
struct CodingNode {
  using Date = std::chrono::system_clock::time_point;
  using Bytes = std::vector<std::uint8_t>;
  using Array = std::vector<CodingNode>;
  using Object = std::map<std::string, CodingNode>;
  std::variant<Null, bool, std::int64_t, std::uint64_t, float, double, std::string, Date, Bytes, Array, Object> value;

  // "null", "a Boolean", "a number", "text", "a date", "data", "an array", "a map".
  std::string kindName() const;
};

struct CodingKey {
  std::string stringValue;
  std::optional<int> intValue;
  static CodingKey key(std::string name) { return {std::move(name), std::nullopt}; }
  static CodingKey index(int i) { return {"Index " + std::to_string(i), i}; }
};
using CodingPath = std::vector<CodingKey>;

// "a.Index 2.b", or "the top level" for the empty path.
std::string describe(const CodingPath& path);

struct CodingErrorContext {
  CodingPath codingPath;
  std::string debugDescription;
  std::exception_ptr underlyingError;
};

class DecodingError : public std::runtime_error {
 public:
  enum class Kind { typeMismatch, dataCorrupted };
  DecodingError(Kind kind, CodingErrorContext context);
  static DecodingError dataCorrupted(CodingPath path, std::string description);
  Kind kind() const { return kind_; }
  const CodingErrorContext& context() const { return context_; }

 private:
  Kind kind_;
  CodingErrorContext context_;
};

class EncodingError : public std::runtime_error {
 public:
  enum class Kind { invalidValue };
  EncodingError(std::any value, CodingErrorContext context);
  Kind kind() const { return Kind::invalidValue; }
  // The value that could not be encoded.
  const std::any& value() const { return value_; }
  const CodingErrorContext& context() const { return context_; }

 private:
  std::any value_;
  CodingErrorContext context_;
};

// What the encoded tree becomes; values the format cannot hold are refused
// while encoding, with their coding path.
enum class CodingFormat { json, propertyList };

class Encoder;
class Decoder;

template <typename T>
concept Encodable = requires(const T& value, Encoder& encoder) {
  value.encode(encoder);
};
template <typename T>
concept Decodable = requires(Decoder& decoder) {
  { T::decode(decoder) } -> std::same_as<T>;
};

class SingleValueEncodingContainer {
 public:
  const CodingPath& codingPath() const;

  void encodeNil();
  void encode(bool value);
  void encode(signed char value) { encodeSigned(value); }
  void encode(short value) { encodeSigned(value); }
  void encode(int value) { encodeSigned(value); }
  void encode(long value) { encodeSigned(value); }
  void encode(long long value) { encodeSigned(value); }
  void encode(unsigned char value) { encodeUnsigned(value); }
  void encode(unsigned short value) { encodeUnsigned(value); }
  void encode(unsigned int value) { encodeUnsigned(value); }
  void encode(unsigned long value) { encodeUnsigned(value); }
  void encode(unsigned long long value) { encodeUnsigned(value); }
  void encode(float value);
  void encode(double value);
  void encode(const std::string& value);
  void encode(const char* value) { encode(std::string(value)); }
  void encode(CodingNode::Date value);
  void encode(const URL& value);

  template <Encodable T>
  void encode(const std::vector<T>& values);
  template <Encodable T>
  void encode(const std::map<std::string, T>& values);
  template <Encodable T>
  void encode(const T& value);

 private:
  friend class Encoder;
  explicit SingleValueEncodingContainer(Encoder& encoder) : encoder_(encoder) {}
  void encodeSigned(std::int64_t value);
  void encodeUnsigned(std::uint64_t value);
  // Refuses text the format cannot hold (invalid UTF-8; NUL in a property list).
  void checkText(const std::string& text, const CodingPath& path) const;
  void write(CodingNode node);
  Encoder& encoder_;
};

class Encoder {
 public:
  explicit Encoder(CodingFormat format, CodingPath path = {}) : format_(format), path_(std::move(path)) {}
  const CodingPath& codingPath() const { return path_; }
  CodingFormat format() const { return format_; }
  SingleValueEncodingContainer singleValueContainer() { return SingleValueEncodingContainer(*this); }

  bool hasValue() const { return written_; }
  // The encoded node; a value that encoded nothing leaves null.
  CodingNode take() { return std::move(node_); }

  // Encodes a top-level value; one that writes nothing is an error.
  template <Encodable T>
  static CodingNode encodeRoot(const T& value, CodingFormat format);

 private:
  friend class SingleValueEncodingContainer;
  CodingFormat format_;
  CodingPath path_;
  CodingNode node_;
  bool written_ = false;
};

class SingleValueDecodingContainer {
 public:
  const CodingPath& codingPath() const { return path_; }
  bool decodeNil() const;

  // The node as T: bool, std::int64_t, std::uint64_t, double, std::string,
  // a std::vector or string-keyed std::map of decodable values, or a
  // Decodable type. A node of another kind throws a type-mismatch error.
  template <typename T>
  T decode() const;
  // The same without throwing for a node of another kind (scalars only).
  template <typename T>
  std::optional<T> tryDecode() const;

 private:
  friend class Decoder;
  SingleValueDecodingContainer(const CodingNode& node, CodingPath path) : node_(node), path_(std::move(path)) {}
  [[noreturn]] void mismatch(const char* expected) const;
  const CodingNode& node_;  // owned by the document, which outlives the decoding
  CodingPath path_;
};

class Decoder {
 public:
  explicit Decoder(const CodingNode& node, CodingPath path = {}) : node_(node), path_(std::move(path)) {}
  const CodingPath& codingPath() const { return path_; }
  SingleValueDecodingContainer singleValueContainer() const { return SingleValueDecodingContainer(node_, path_); }

 private:
  const CodingNode& node_;
  CodingPath path_;
};

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool isValidUTF8(std::string_view text);

// ---- templates ----

inline CodingPath appended(const CodingPath& path, CodingKey key) {
  CodingPath out = path;
  out.push_back(std::move(key));
  return out;
}

template <Encodable T>
void SingleValueEncodingContainer::encode(const std::vector<T>& values) {
  CodingNode::Array array;
  array.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    Encoder element(encoder_.format(), appended(codingPath(), CodingKey::index(static_cast<int>(i))));
    element.singleValueContainer().encode(values[i]);
    array.push_back(element.take());
  }
  write(CodingNode{std::move(array)});
}

template <Encodable T>
void SingleValueEncodingContainer::encode(const std::map<std::string, T>& values) {
  CodingNode::Object object;
  for (const auto& [key, value] : values) {
    checkText(key, codingPath());
    Encoder element(encoder_.format(), appended(codingPath(), CodingKey::key(key)));
    element.singleValueContainer().encode(value);
    object.emplace(key, element.take());
  }
  write(CodingNode{std::move(object)});
}

template <Encodable T>
void SingleValueEncodingContainer::encode(const T& value) {
  Encoder inner(encoder_.format(), codingPath());
  value.encode(inner);
  write(inner.take());
}

template <Encodable T>
CodingNode Encoder::encodeRoot(const T& value, CodingFormat format) {
  Encoder encoder(format);
  value.encode(encoder);
  if (!encoder.hasValue()) {
    throw EncodingError(std::any{}, {{}, "The top-level value did not encode anything.", nullptr});
  }
  return encoder.take();
}

namespace detail {
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
template <typename T>
struct IsStringMap : std::false_type {};
template <typename T>
struct IsStringMap<std::map<std::string, T>> : std::true_type {};
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

template <typename T>
std::optional<T> SingleValueDecodingContainer::tryDecode() const {
  const auto& v = node_.value;
  if constexpr (std::is_same_v<T, bool>) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* u = std::get_if<std::uint64_t>(&v); u && *u <= std::uint64_t{INT64_MAX}) {
      return static_cast<std::int64_t>(*u);
    }
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    if (auto* u = std::get_if<std::uint64_t>(&v)) return *u;
    if (auto* i = std::get_if<std::int64_t>(&v); i && *i >= 0) return static_cast<std::uint64_t>(*i);
  } else if constexpr (std::is_same_v<T, double>) {
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* f = std::get_if<float>(&v)) return static_cast<double>(*f);
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto* u = std::get_if<std::uint64_t>(&v)) return static_cast<double>(*u);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
  } else {
    static_assert(!sizeof(T), "tryDecode reads scalars only");
  }
  return std::nullopt;
}

template <typename T>
T SingleValueDecodingContainer::decode() const {
  if constexpr (detail::IsVector<T>::value) {
    auto* array = std::get_if<CodingNode::Array>(&node_.value);
    if (!array) mismatch("an array");
    T out;
    out.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
      Decoder element((*array)[i], appended(path_, CodingKey::index(static_cast<int>(i))));
      out.push_back(element.singleValueContainer().decode<typename T::value_type>());
    }
    return out;
  } else if constexpr (detail::IsStringMap<T>::value) {
    auto* object = std::get_if<CodingNode::Object>(&node_.value);
    if (!object) mismatch("a map");
    T out;
    for (const auto& [key, node] : *object) {
      Decoder element(node, appended(path_, CodingKey::key(key)));
      out.emplace(key, element.singleValueContainer().decode<typename T::mapped_type>());
    }
    return out;
  } else if constexpr (Decodable<T>) {
    Decoder inner(node_, path_);
    return T::decode(inner);
  } else {
    if (auto value = tryDecode<T>()) return *value;
    if constexpr (std::is_same_v<T, bool>) mismatch("a Boolean");
    if constexpr (std::is_same_v<T, std::string>) mismatch("text");
    mismatch("a number that fits");
  }
}

}  // namespace Baselith
