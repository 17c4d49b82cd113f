#pragma once
// JSON (RFC 8259) for the coding framework of Coding.h.
//
// Writing: compact text, map keys in sorted order, text escaped as JSON
// requires, 32- and 64-bit floats in their shortest exact form, dates as
// ISO 8601 UTC text ("2024-05-01T12:00:00.25Z"), URLs as their text. A float
// always shows a fraction or exponent ("1.0"), so it reads back as a float.
// Non-finite numbers cannot be written.
//
// Reading: whole numbers become 64-bit signed or, above that range, unsigned
// integers; numbers written with a fraction or exponent (or too large for 64
// bits) become 64-bit floats. Text must be valid UTF-8; documents nested
// deeper than maxCodingDepth, numbers beyond the 64-bit float range and bytes
// after the value are refused.

#include <string>
#include <string_view>

#include "Baselith/Foundation/Coding.h"

namespace Baselith {

// The document as JSON text.
std::string writeJSON(const CodingNode& node);
// The document of a JSON text; throws DecodingError (data corrupted) with
// the reason and the byte offset for anything that is not valid JSON.
CodingNode parseJSON(std::string_view text);

class JSONEncoder {
 public:
  template <Encodable T>
  std::string encode(const T& value) const {
    return writeJSON(Encoder::encodeRoot(value, CodingFormat::json));
  }
};

class JSONDecoder {
 public:
  template <typename T>
  T decode(std::string_view text) const {
    const CodingNode root = parseJSON(text);
    return Decoder(root).singleValueContainer().decode<T>();
  }
};

}  // namespace Baselith
