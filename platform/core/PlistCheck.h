#pragma once
// A check of property-list bytes before libplist reads them. Anything read
// from a file or a peer goes through this first:
// - libplist 2.2 stops the program (a failed assertion) on text holding a
//   NUL character;
// - it parses, copies and frees nested values recursively, so a document
//   nested some ten thousand levels deep overflows the stack;
// - a binary list may name one object from many places, and libplist makes
//   a copy for every place: a few hundred bytes can stand for billions of
//   values.
// The check reads the nesting the way the parser does, so the limits hold
// before the library sees the data.

#include <cstdint>
#include <string_view>

namespace platform {

enum class PlistPrecheck {
  ok,
  nulText,    // text holding a NUL character
  malformed,  // a binary list whose objects, offsets or references do not fit
  tooDeep,    // arrays and dictionaries nested deeper than the limit
  tooMany,    // a binary list that expands to more values than the limit
};

struct PlistLimits {
  // Arrays and dictionaries inside each other, the outermost one counting 1.
  std::size_t maximumDepth;
  // Values the parsed tree may hold (every container and leaf counts 1).
  std::uint64_t maximumValues;
};

// XML (any input that is not "bplist00"): no NUL byte anywhere, and the
// nesting of <array> and <dict> elements as the parser reads them (blanks
// and attributes inside the tags, empty elements, comments, CDATA sections,
// processing instructions and the document type declaration) within the
// limit. An <array> or <dict> tag that the parser could read in more than
// one way counts as a level.
// Binary lists: every object offset, reference and text length must lie
// inside the data, no text may hold NUL, references must not form a cycle,
// and the tree reached from the top object must keep to both limits.
PlistPrecheck precheckPropertyList(std::string_view bytes, const PlistLimits& limits);

}  // namespace platform
