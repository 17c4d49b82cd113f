#pragma once
// Property lists made to hurt a reader: nested far deeper than any limit, in
// XML with blanks in the tags or as a binary object table, and binary lists
// whose objects name one another many times over.

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// "<plist><dict><key>k</key>" and `levels` opening tags (e.g. "<array >"),
// never closed.
inline std::string deepXmlPropertyList(std::size_t levels, const std::string& openingTag) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>k</key>";
  text.reserve(text.size() + levels * openingTag.size());
  for (std::size_t i = 0; i < levels; ++i) text += openingTag;
  return text;
}

// A binary list: a dictionary {"k": object 2}, then `levels` arrays, array i
// holding `width` references to array i + 1, the last one holding the text
// "x". Width 1 is a plain chain `levels` deep; width 2 stands for 2^levels
// values in a few bytes per level.
inline std::string binaryPropertyList(std::uint32_t levels, std::uint32_t width) {
  const std::uint64_t objects = 3 + std::uint64_t{levels};  // dictionary, key, arrays, text
  const int refSize = objects < 256 ? 1 : objects < 65536 ? 2 : 4;
  std::string out = "bplist00";
  std::vector<std::uint64_t> offsets;
  auto put = [&](std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  auto marker = [&](std::uint8_t kind, std::uint64_t count) {
    if (count < 15) {
      out.push_back(static_cast<char>(kind | count));
    } else {
      out.push_back(static_cast<char>(kind | 0x0F));
      out.push_back(static_cast<char>(0x12));
      put(count, 4);
    }
  };
  offsets.push_back(out.size());  // 0: {"k": 2}
  marker(0xD0, 1);
  put(1, refSize);
  put(2, refSize);
  offsets.push_back(out.size());  // 1: "k"
  marker(0x50, 1);
  out.push_back('k');
  for (std::uint32_t i = 0; i < levels; ++i) {  // 2 ... levels + 1
    offsets.push_back(out.size());
    marker(0xA0, width);
    for (std::uint32_t k = 0; k < width; ++k) put(3 + i, refSize);
  }
  offsets.push_back(out.size());  // levels + 2: "x"
  marker(0x50, 1);
  out.push_back('x');
  const std::uint64_t table = out.size();
  for (std::uint64_t offset : offsets) put(offset, 4);
  out.append(6, '\0');
  out.push_back(4);
  out.push_back(static_cast<char>(refSize));
  put(objects, 8);
  put(0, 8);
  put(table, 8);
  return out;
}

}  // namespace testing_support
