#pragma once
// Property lists (XML or binary, through libplist) for the coding framework
// of Coding.h.
//
// Property lists have no null: null is written as the text "$null", and that
// text reads back as null. Integers are 64-bit and read back as signed, so
// unsigned values above 2^63 - 1 cannot be written; dates are kept as 32-bit
// seconds from 2001 (1932-12-13 to 2069-01-19). Floats are widened to 64 bits;
// URLs are written as their text. Reading accepts either format; dates and
// data read back as date and data nodes, and text must be valid UTF-8.
// Documents nested deeper than maxCodingDepth are refused, and binary
// lists standing for more than maxCodingValues values, before libplist reads
// them (it would run out of stack or memory).

#include "Baselith/Foundation/Coding.h"
#include "Baselith/Foundation/DataHelpers.h"

namespace Baselith {

enum class PropertyListFormat { xml, binary };

// Whether a property list can hold the date (1932-12-13 to 2069-01-19).
bool isPropertyListDate(CodingNode::Date date);

Data writePropertyList(const CodingNode& node, PropertyListFormat format);
// Throws DecodingError (data corrupted) for anything that is not a property
// list this reader accepts.
CodingNode parsePropertyList(DataView bytes);

class PropertyListEncoder {
 public:
  PropertyListFormat outputFormat = PropertyListFormat::xml;

  template <Encodable T>
  Data encode(const T& value) const {
    return writePropertyList(Encoder::encodeRoot(value, CodingFormat::propertyList), outputFormat);
  }
};

class PropertyListDecoder {
 public:
  template <typename T>
  T decode(DataView bytes) const {
    const CodingNode root = parsePropertyList(bytes);
    return Decoder(root).singleValueContainer().decode<T>();
  }
};

}  // namespace Baselith
