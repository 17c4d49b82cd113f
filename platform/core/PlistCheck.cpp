#include "platform/core/PlistCheck.h"

#include <cstring>

namespace platform {

namespace {
std::uint64_t bigEndian(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}
}  // namespace

// libplist stops the program (a failed assertion) when asked for text that
// holds a NUL character. XML cannot hold one, but a raw NUL byte in the input
// or a binary property list's text object can; such input is refused before
// libplist sees it. The walk over a binary list's objects also refuses text
// objects and offsets that run past the end of the data.
PlistPrecheck precheckPropertyList(std::string_view data) {
  const auto* raw = reinterpret_cast<const std::uint8_t*>(data.data());
  struct {
    const std::uint8_t* p;
    std::size_t n;
    const std::uint8_t* data() const { return p; }
    std::size_t size() const { return n; }
    std::uint8_t operator[](std::size_t i) const { return p[i]; }
  } bytes{raw, data.size()};
  const std::size_t size = bytes.size();
  if (data.substr(0, 8) != "bplist00") {
    return (size && std::memchr(bytes.data(), 0, size)) ? PlistPrecheck::nulText : PlistPrecheck::ok;
  }
  if (size < 8 + 32) return PlistPrecheck::malformed;
  const std::uint8_t* trailer = bytes.data() + size - 32;
  const std::size_t offsetSize = trailer[6];
  const std::uint64_t objectCount = bigEndian(trailer + 8, 8);
  const std::uint64_t tableOffset = bigEndian(trailer + 24, 8);
  const std::size_t tableEnd = size - 32;
  if (offsetSize == 0 || offsetSize > 8 || tableOffset < 8 || tableOffset > tableEnd ||
      objectCount > (tableEnd - tableOffset) / offsetSize) {
    return PlistPrecheck::malformed;
  }
  for (std::uint64_t i = 0; i < objectCount; ++i) {
    const std::uint64_t offset = bigEndian(bytes.data() + tableOffset + i * offsetSize, offsetSize);
    if (offset < 8 || offset >= tableEnd) return PlistPrecheck::malformed;
    const std::uint8_t marker = bytes[offset];
    const int kind = marker >> 4;  // 5: ASCII, 6: UTF-16, 7: UTF-8 text
    if (kind < 5 || kind > 7) continue;
    std::uint64_t count = marker & 0x0F;
    std::uint64_t position = offset + 1;
    if (count == 0x0F) {
      // The length follows as an integer object: 0x1N and 2^N bytes.
      if (position >= tableEnd || (bytes[position] >> 4) != 1) return PlistPrecheck::malformed;
      const std::size_t width = std::size_t{1} << (bytes[position] & 0x0F);
      if (width > 8 || position + 1 + width > tableEnd) return PlistPrecheck::malformed;
      count = bigEndian(bytes.data() + position + 1, width);
      position += 1 + width;
    }
    const std::size_t unit = kind == 6 ? 2 : 1;
    if (count > (tableEnd - position) / unit) return PlistPrecheck::malformed;
    for (std::uint64_t k = 0; k < count; ++k) {
      const std::uint8_t* u = bytes.data() + position + k * unit;
      if (u[0] == 0 && (unit == 1 || u[1] == 0)) return PlistPrecheck::nulText;
    }
  }
  return PlistPrecheck::ok;
}

}  // namespace platform
