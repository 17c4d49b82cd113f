#include "platform/core/PlistCheck.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

std::uint64_t bigEndian(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// ---- XML ----

constexpr std::size_t npos = std::string_view::npos;

// The first `wanted` at or after `from` that is not inside double quotes;
// the parser reads quoted text in tags, processing instructions and
// declarations as opaque (single quotes it does not).
std::size_t findOutsideQuotes(std::string_view text, std::size_t from, std::string_view wanted) {
  bool quoted = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && text.compare(i, wanted.size(), wanted) == 0) {
      return i;
    }
  }
  return npos;
}

// Where a tag ends: its ">" or, for a tag broken off, the next "<" (both
// outside double quotes).
std::size_t tagEnd(std::string_view text, std::size_t from) {
  bool quoted = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && (text[i] == '>' || text[i] == '<')) {
      return i;
    }
  }
  return npos;
}

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
         c == '.' || c == '-';
}

bool isContainer(std::string_view name) { return name == "array" || name == "dict"; }

// Counts the nesting of <array> and <dict> as libplist's XML reader meets
// them. Where the two readings could differ, the count errs high: an opening
// tag's name ends at the first character that cannot be part of a name (so
// "<array\f>" counts), a closing tag's only at a blank or ">" (so
// "</array\f>" does not close), and a tag closes itself only with "/>".
// The parser stops at the first error; counting on after that point changes
// nothing, since only the deepest level reached counts.
PlistPrecheck xmlNesting(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  for (std::size_t i = text.find('<'); i != npos; i = text.find('<', i)) {
    auto at = [&](std::string_view s) { return text.compare(i, s.size(), s) == 0; };
    std::size_t end;
    if (at("<!--")) {
      end = text.find("-->", i + 4);
      if (end == npos) break;
      i = end + 3;
    } else if (at("<![CDATA[")) {
      end = text.find("]]>", i + 9);
      if (end == npos) break;
      i = end + 3;
    } else if (at("<?")) {
      end = findOutsideQuotes(text, i + 1, "?>");
      if (end == npos) break;
      i = end + 2;
    } else if (at("<!")) {
      // A declaration, with its internal subset in brackets.
      std::size_t close = findOutsideQuotes(text, i + 2, ">");
      std::size_t open = findOutsideQuotes(text, i + 2, "[");
      if (open != npos && open < close) {
        std::size_t subsetEnd = findOutsideQuotes(text, open + 1, "]");
        if (subsetEnd == npos) break;
        close = findOutsideQuotes(text, subsetEnd + 1, ">");
      }
      if (close == npos) break;
      i = close + 1;
    } else if (at("</")) {
      std::size_t nameEnd = text.find_first_of(" \t\r\n<>", i + 2);
      if (nameEnd == npos) break;
      std::string_view name = text.substr(i + 2, nameEnd - i - 2);
      end = tagEnd(text, nameEnd);
      if (end == npos) break;
      // A tag cut short by another "<" closes nothing.
      if (text[end] == '>' && isContainer(name)) {
        if (depth == 0) return PlistPrecheck::malformed;
        --depth;
      }
      i = text[end] == '>' ? end + 1 : end;
    } else {
      std::size_t nameEnd = i + 1;
      while (nameEnd < text.size() && isNameCharacter(text[nameEnd])) ++nameEnd;
      std::string_view name = text.substr(i + 1, nameEnd - i - 1);
      end = tagEnd(text, nameEnd);
      bool empty = end != npos && text[end] == '>' && end > nameEnd && text[end - 1] == '/';
      if (isContainer(name) && !empty && ++depth > limit) return PlistPrecheck::tooDeep;
      if (end == npos) break;
      i = text[end] == '>' ? end + 1 : end;
    }
  }
  return PlistPrecheck::ok;
}

// ---- Binary ----

// The objects of a binary list as far as nesting goes: for each object the
// references it holds (an array's or set's elements, a dictionary's keys
// and values).
class ObjectTable {
 public:
  ObjectTable(const std::uint8_t* data, std::size_t tableEnd, const std::uint8_t* offsets, std::size_t offsetSize,
              std::size_t refSize, std::uint64_t count)
      : data_(data),
        tableEnd_(tableEnd),
        offsets_(offsets),
        offsetSize_(offsetSize),
        refSize_(refSize),
        count_(count) {}

  std::uint64_t offset(std::uint64_t object) const { return bigEndian(offsets_ + object * offsetSize_, offsetSize_); }

  // The first reference's position and the number of references; false when
  // they do not fit inside the data.
  bool references(std::uint64_t object, std::uint64_t& position, std::uint64_t& refs) const {
    const std::uint64_t at = offset(object);
    const std::uint8_t marker = data_[at];
    const int kind = marker >> 4;  // 0xA array, 0xC set, 0xD dictionary
    refs = 0;
    position = at + 1;
    if (kind != 0xA && kind != 0xC && kind != 0xD) return true;
    std::uint64_t count = marker & 0x0F;
    if (count == 0x0F && !readLength(position, count)) return false;
    if (kind == 0xD) {
      if (count > UINT64_MAX / 2) return false;
      count *= 2;
    }
    if (count > (tableEnd_ - position) / refSize_) return false;
    refs = count;
    return true;
  }

  std::uint64_t reference(std::uint64_t position, std::uint64_t index) const {
    return bigEndian(data_ + position + index * refSize_, refSize_);
  }

  // A length that follows a marker as an integer object: 0x1N and 2^N bytes.
  bool readLength(std::uint64_t& position, std::uint64_t& length) const {
    if (position >= tableEnd_ || (data_[position] >> 4) != 1) return false;
    const std::size_t width = std::size_t{1} << (data_[position] & 0x0F);
    if (width > 8 || position + 1 + width > tableEnd_) return false;
    length = bigEndian(data_ + position + 1, width);
    position += 1 + width;
    return true;
  }

  std::uint64_t count() const { return count_; }

 private:
  const std::uint8_t* data_;
  std::size_t tableEnd_;
  const std::uint8_t* offsets_;
  std::size_t offsetSize_;
  std::size_t refSize_;
  std::uint64_t count_;
};

// Walks the tree libplist would build from the top object, without
// recursion: the deepest nesting of containers and the number of values
// (an object reached from several places counts at each of them).
PlistPrecheck binaryNesting(const ObjectTable& table, std::uint64_t top, const PlistLimits& limits) {
  enum : std::uint8_t { unvisited, onPath, done };
  const std::uint64_t count = table.count();
  std::vector<std::uint8_t> state(count, unvisited);
  std::vector<std::uint32_t> depth(count, 0);
  std::vector<std::uint64_t> values(count, 0);
  struct Frame {
    std::uint64_t object, position, refs, next;
  };
  std::vector<Frame> path;
  auto enter = [&](std::uint64_t object) -> PlistPrecheck {
    if (object >= count) return PlistPrecheck::malformed;
    if (state[object] == onPath) return PlistPrecheck::malformed;  // a cycle
    if (state[object] == done) return PlistPrecheck::ok;
    Frame frame{object, 0, 0, 0};
    if (!table.references(object, frame.position, frame.refs)) return PlistPrecheck::malformed;
    state[object] = onPath;
    path.push_back(frame);
    if (frame.refs > 0 && path.size() > limits.maximumDepth) return PlistPrecheck::tooDeep;
    return PlistPrecheck::ok;
  };
  if (PlistPrecheck result = enter(top); result != PlistPrecheck::ok) return result;
  while (!path.empty()) {
    Frame& frame = path.back();
    if (frame.next < frame.refs) {
      const std::uint64_t child = table.reference(frame.position, frame.next++);
      if (PlistPrecheck result = enter(child); result != PlistPrecheck::ok) return result;
      continue;
    }
    // Every child is done: this object's own figures.
    std::uint32_t deepest = 0;
    std::uint64_t total = 1;
    for (std::uint64_t k = 0; k < frame.refs; ++k) {
      const std::uint64_t child = table.reference(frame.position, k);
      deepest = std::max(deepest, depth[child]);
      total += values[child];
      if (total > limits.maximumValues) return PlistPrecheck::tooMany;
    }
    depth[frame.object] = frame.refs > 0 ? deepest + 1 : 0;
    values[frame.object] = total;
    state[frame.object] = done;
    path.pop_back();
  }
  return values[top] > limits.maximumValues ? PlistPrecheck::tooMany : PlistPrecheck::ok;
}

}  // namespace

// libplist stops the program (a failed assertion) when asked for text that
// holds a NUL character. XML cannot hold one, but a raw NUL byte in the input
// or a binary property list's text object can; such input is refused before
// libplist sees it. The walk over a binary list's objects also refuses text
// objects and offsets that run past the end of the data.
PlistPrecheck precheckPropertyList(std::string_view data, const PlistLimits& limits) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  const std::size_t size = data.size();
  if (data.substr(0, 8) != "bplist00") {
    if (size && std::memchr(bytes, 0, size)) return PlistPrecheck::nulText;
    return xmlNesting(data, limits.maximumDepth);
  }
  if (size < 8 + 32) return PlistPrecheck::malformed;
  const std::uint8_t* trailer = bytes + size - 32;
  const std::size_t offsetSize = trailer[6];
  const std::size_t refSize = trailer[7];
  const std::uint64_t objectCount = bigEndian(trailer + 8, 8);
  const std::uint64_t topObject = bigEndian(trailer + 16, 8);
  const std::uint64_t tableOffset = bigEndian(trailer + 24, 8);
  const std::size_t tableEnd = size - 32;
  if (offsetSize == 0 || offsetSize > 8 || refSize == 0 || refSize > 8 || tableOffset < 8 || tableOffset > tableEnd ||
      objectCount > (tableEnd - tableOffset) / offsetSize || topObject >= objectCount) {
    return PlistPrecheck::malformed;
  }
  ObjectTable table(bytes, tableEnd, bytes + tableOffset, offsetSize, refSize, objectCount);
  for (std::uint64_t i = 0; i < objectCount; ++i) {
    const std::uint64_t offset = table.offset(i);
    if (offset < 8 || offset >= tableEnd) return PlistPrecheck::malformed;
    const std::uint8_t marker = bytes[offset];
    const int kind = marker >> 4;  // 5: ASCII, 6: UTF-16, 7: UTF-8 text
    if (kind < 5 || kind > 7) continue;
    std::uint64_t count = marker & 0x0F;
    std::uint64_t position = offset + 1;
    if (count == 0x0F && !table.readLength(position, count)) return PlistPrecheck::malformed;
    const std::size_t unit = kind == 6 ? 2 : 1;
    if (count > (tableEnd - position) / unit) return PlistPrecheck::malformed;
    for (std::uint64_t k = 0; k < count; ++k) {
      const std::uint8_t* u = bytes + position + k * unit;
      if (u[0] == 0 && (unit == 1 || u[1] == 0)) return PlistPrecheck::nulText;
    }
  }
  return binaryNesting(table, topObject, limits);
}

}  // namespace platform
