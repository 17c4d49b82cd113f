/*
 * Checks values on their way into a coding node and reports failures with the path where they
 * occurred. Each encode overload first tests what the target format can hold, then hands a node to
 * write, which stores it in the encoder; a rejected value throws before that, leaving the
 * encoder's node untouched. On the decoding side, mismatches are described through the node's kind
 * name. Text passes a hand-written UTF-8 check in either format.
 */
#include "Baselith/Foundation/Coding.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "Baselith/Foundation/PropertyListCoding.h"

namespace Baselith {

namespace {

std::string withPath(const std::string& description, const CodingPath& path) {
  return fmt::format("{} (at {})", description, describe(path));
}

}  // namespace

std::string CodingNode::kindName() const {
  struct Visitor {
    std::string operator()(const Null&) const { return "null"; }
    std::string operator()(bool) const { return "a Boolean"; }
    std::string operator()(std::int64_t) const { return "a number"; }
    std::string operator()(std::uint64_t) const { return "a number"; }
    std::string operator()(float) const { return "a number"; }
    std::string operator()(double) const { return "a number"; }
    std::string operator()(const std::string&) const { return "text"; }
    std::string operator()(const Date&) const { return "a date"; }
    std::string operator()(const Bytes&) const { return "data"; }
    std::string operator()(const Array&) const { return "an array"; }
    std::string operator()(const Object&) const { return "a map"; }
  };
  return std::visit(Visitor{}, value);
}

// Joins the keys with dots: "user" and then "name" gives "user.name".
std::string describe(const CodingPath& path) {
  if (path.empty()) return "the top level";
  std::string out;
  for (const auto& key : path) {
    if (!out.empty()) out += '.';
    out += key.stringValue;
  }
  return out;
}

// The base class is initialised before the members, so the message is built from the context
// before context_ moves it away.
DecodingError::DecodingError(Kind kind, CodingErrorContext context)
    : std::runtime_error(withPath(context.debugDescription, context.codingPath)),
      kind_(kind),
      context_(std::move(context)) {}

DecodingError DecodingError::dataCorrupted(CodingPath path, std::string description) {
  return DecodingError(Kind::dataCorrupted, {std::move(path), std::move(description), nullptr});
}

EncodingError::EncodingError(std::any value, CodingErrorContext context)
    : std::runtime_error(withPath(context.debugDescription, context.codingPath)),
      value_(std::move(value)),
      context_(std::move(context)) {}

const CodingPath& SingleValueEncodingContainer::codingPath() const { return encoder_.codingPath(); }

// Replaces whatever node was there, so the last write wins. encodeNil comes through here too, so
// an explicit null also counts as written.
void SingleValueEncodingContainer::write(CodingNode node) {
  encoder_.node_ = std::move(node);
  encoder_.written_ = true;
}

void SingleValueEncodingContainer::encodeNil() { write(CodingNode{Null{}}); }
void SingleValueEncodingContainer::encode(bool value) { write(CodingNode{value}); }
void SingleValueEncodingContainer::encodeSigned(std::int64_t value) { write(CodingNode{value}); }

// The limit is inclusive: for a property list 9223372036854775807 passes and 9223372036854775808
// throws. JSON takes the full unsigned range.
void SingleValueEncodingContainer::encodeUnsigned(std::uint64_t value) {
  // libplist keeps every integer as 64 bits read back as signed: a larger
  // unsigned value would come back negative.
  if (encoder_.format() == CodingFormat::propertyList && value > std::uint64_t{INT64_MAX}) {
    throw EncodingError(value, {codingPath(),
                                fmt::format("A property list cannot hold the unsigned integer {} (above {}).", value,
                                            std::numeric_limits<std::int64_t>::max()),
                                nullptr});
  }
  write(CodingNode{value});
}

void SingleValueEncodingContainer::encode(float value) {
  // JSON has no literal for infinity or NaN. A property list skips this test, so such values pass
  // on to the node.
  if (encoder_.format() == CodingFormat::json && !std::isfinite(value)) {
    throw EncodingError(value, {codingPath(), fmt::format("JSON cannot hold the number {}.", value), nullptr});
  }
  write(CodingNode{value});
}

void SingleValueEncodingContainer::encode(double value) {
  if (encoder_.format() == CodingFormat::json && !std::isfinite(value)) {
    throw EncodingError(value, {codingPath(), fmt::format("JSON cannot hold the number {}.", value), nullptr});
  }
  write(CodingNode{value});
}

void SingleValueEncodingContainer::checkText(const std::string& text, const CodingPath& path) const {
  if (!isValidUTF8(text)) throw EncodingError(text, {path, "The text is not valid UTF-8.", nullptr});
  // Only property lists refuse NUL, as JSON can write it as an escape.
  if (encoder_.format() == CodingFormat::propertyList && text.find('\0') != std::string::npos) {
    throw EncodingError(text, {path, "A property list cannot hold text with a NUL character.", nullptr});
  }
}

void SingleValueEncodingContainer::encode(const std::string& value) {
  checkText(value, codingPath());
  write(CodingNode{value});
}

void SingleValueEncodingContainer::encode(CodingNode::Date value) {
  if (encoder_.format() == CodingFormat::propertyList && !isPropertyListDate(value)) {
    throw EncodingError(
        value, {codingPath(), "A property list cannot hold a date before 1932-12-13 or after 2069-01-19.", nullptr});
  }
  write(CodingNode{value});
}

// Goes through the text overload and its checks, leaving a plain string node that no longer shows
// it was a URL.
void SingleValueEncodingContainer::encode(const URL& value) { encode(value.absoluteString); }

bool SingleValueDecodingContainer::decodeNil() const { return std::holds_alternative<Null>(node_.value); }

void SingleValueDecodingContainer::mismatch(const char* expected) const {
  throw DecodingError(
      DecodingError::Kind::typeMismatch,
      {path_, fmt::format("Expected to decode {} but found {} instead.", expected, node_.kindName()), nullptr});
}

// Walks the text one character at a time: the lead byte gives the length, the following bytes add
// six bits each, and the finished code point is checked for range. Empty text is valid.
bool isValidUTF8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    std::uint32_t cp;
    // Leads C0 and C1 are left out because they could only spell values below 0x80, which must
    // take one byte. Two-byte sequences therefore need no overlong test further down.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Catches a sequence cut off by the end of the text before the loop reads past it. The
    // subtraction can't wrap, since i is below n here.
    if (n - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      // For the bytes E2 82 AC, cp starts as 0x2, becomes 0x82 and ends as 0x20AC, the euro sign.
      cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects values spelled with too many bytes (E0 80 80 gives 0), values past the last code
    // point (F4 90 80 80 gives 0x110000) and surrogates (ED A0 80 gives 0xD800).
    if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace Baselith
