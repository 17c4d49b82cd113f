/*
 * Converts between coding nodes and property-list bytes by way of a libplist tree. Writing builds
 * the whole tree recursively and then serialises it; reading checks the raw bytes first, lets
 * libplist build its tree, and then walks that tree into nodes. Smart pointers own what libplist
 * allocates, so a throw or early return on either path leaks nothing. A failed write surfaces as
 * an EncodingError, a refused read as a DecodingError carrying the path to the value.
 */
#include "Baselith/Foundation/PropertyListCoding.h"

#include <plist/plist.h>

#include "platform/core/PlistCheck.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <fmt/format.h>

namespace Baselith {

namespace {

// Seconds from 1970 to 2001-01-01, the epoch of property-list dates.
constexpr std::int64_t plistEpoch = 978307200;
constexpr auto nullMarker = "$null";

// plist_free releases a node together with all its children, so holding the root is enough to own
// a tree.
struct PlistDeleter {
  void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// For buffers, keys and iterators that libplist allocates with malloc and leaves to the caller to
// free.
struct MallocDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using MallocPtr = std::unique_ptr<T, MallocDeleter>;

// An empty result means that some value below could not be written. Arrays and dictionaries pass
// it upwards at once, and their half-built container is freed on the way out.
PlistPtr toPlist(const CodingNode& node) {
  struct Visitor {
    plist_t operator()(const Null&) const { return plist_new_string(nullMarker); }
    plist_t operator()(bool b) const { return plist_new_bool(b ? 1 : 0); }
    // The cast keeps the bit pattern: -1 becomes 2^64 - 1, and the cast in fromPlist turns that
    // back into -1.
    plist_t operator()(std::int64_t i) const { return plist_new_uint(static_cast<std::uint64_t>(i)); }
    plist_t operator()(std::uint64_t u) const { return plist_new_uint(u); }
    plist_t operator()(float f) const { return plist_new_real(f); }
    plist_t operator()(double d) const { return plist_new_real(d); }
    plist_t operator()(const std::string& s) const { return plist_new_string(s.c_str()); }
    plist_t operator()(const CodingNode::Date& date) const {
      // The encoder refuses dates outside the range; kept as a guard.
      if (!isPropertyListDate(date)) return nullptr;
      using namespace std::chrono;
      // Floor, not truncation, keeps the microseconds from going negative before 1970: -0.25 s
      // splits into -1 s and 750000 microseconds.
      const auto seconds = floor<std::chrono::seconds>(date);
      const auto micros = duration_cast<microseconds>(date - seconds).count();
      return plist_new_date(static_cast<std::int32_t>(seconds.time_since_epoch().count() - plistEpoch),
                            static_cast<std::int32_t>(micros));
    }
    plist_t operator()(const CodingNode::Bytes& b) const {
      return plist_new_data(reinterpret_cast<const char*>(b.data()), b.size());
    }
    plist_t operator()(const CodingNode::Array& array) const {
      PlistPtr out(plist_new_array());
      for (const auto& element : array) {
        PlistPtr item = toPlist(element);
        if (!item) return nullptr;
        // The array takes ownership of the item, so it must be released here or it would be freed
        // twice. The dictionary below works the same way.
        plist_array_append_item(out.get(), item.release());
      }
      return out.release();
    }
    plist_t operator()(const CodingNode::Object& object) const {
      PlistPtr out(plist_new_dict());
      for (const auto& [key, value] : object) {
        PlistPtr item = toPlist(value);
        if (!item) return nullptr;
        plist_dict_set_item(out.get(), key.c_str(), item.release());
      }
      return out.release();
    }
  };
  return PlistPtr(std::visit(Visitor{}, node.value));
}

// Being noreturn, it lets the switch cases below end in a call to it without a break.
[[noreturn]] void corrupted(const CodingPath& path, std::string description) {
  throw DecodingError::dataCorrupted(path, std::move(description));
}

std::string checkedText(std::string text, const CodingPath& path) {
  if (!isValidUTF8(text)) corrupted(path, "The property list holds text that is not valid UTF-8.");
  return text;
}

// The path does two jobs: it locates errors, and its length is the number of containers around the
// node. The root has length 0, so a value with exactly maxCodingDepth containers around it still
// passes. Each push below must keep its matching pop, or siblings would count as nested.
CodingNode fromPlist(plist_t node, CodingPath& path) {
  if (static_cast<int>(path.size()) > maxCodingDepth) {
    corrupted(path, fmt::format("The property list is nested deeper than {} levels.", maxCodingDepth));
  }
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return CodingNode{b != 0};
    }
    case PLIST_UINT: {
      std::uint64_t u = 0;
      plist_get_uint_val(node, &u);
      return CodingNode{static_cast<std::int64_t>(u)};
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return CodingNode{d};
    }
    case PLIST_STRING: {
      std::uint64_t length = 0;
      // This pointer still belongs to the node and must not be freed, unlike the data buffer
      // below, which is a copy.
      const char* raw = plist_get_string_ptr(node, &length);
      std::string value = checkedText(raw ? std::string(raw, length) : std::string(), path);
      if (value == nullMarker) return CodingNode{Null{}};
      return CodingNode{std::move(value)};
    }
    case PLIST_DATE: {
      std::int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // plistEpoch is 64-bit, so the sum cannot overflow 32 bits. With sec 1 and usec 500000 the
      // result is 978307201.5 s after 1970.
      return CodingNode{CodingNode::Date{} + std::chrono::seconds(plistEpoch + sec) + std::chrono::microseconds(usec)};
    }
    case PLIST_DATA: {
      char* raw = nullptr;
      std::uint64_t length = 0;
      plist_get_data_val(node, &raw, &length);
      MallocPtr<char> bytes(raw);
      const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.get());
      // With no buffer the length is taken as 0, which gives empty bytes instead of reading from
      // null.
      return CodingNode{CodingNode::Bytes(begin, begin + (bytes ? length : 0))};
    }
    case PLIST_ARRAY: {
      CodingNode::Array array;
      const std::uint32_t count = plist_array_get_size(node);
      array.reserve(count);
      // Walked with an iterator: libplist finds an element by its index by
      // walking the list from the start, which made long arrays quadratic.
      plist_array_iter rawIter = nullptr;
      plist_array_new_iter(node, &rawIter);
      MallocPtr<void> iter(rawIter);
      for (std::uint32_t i = 0; i < count; ++i) {
        plist_t item = nullptr;
        plist_array_next_item(node, rawIter, &item);
        if (!item) break;
        path.push_back(CodingKey::index(static_cast<int>(i)));
        array.push_back(fromPlist(item, path));
        path.pop_back();
      }
      return CodingNode{std::move(array)};
    }
    case PLIST_DICT: {
      CodingNode::Object object;
      plist_dict_iter rawIter = nullptr;
      plist_dict_new_iter(node, &rawIter);
      MallocPtr<void> iter(rawIter);
      for (;;) {
        char* rawKey = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter.get(), &rawKey, &value);
        // Owned at once, so the key is freed even when checkedText or the recursive call throws.
        MallocPtr<char> key(rawKey);
        // A null value is how the iterator reports its end.
        if (!value) break;
        std::string name = checkedText(key ? key.get() : "", path);
        path.push_back(CodingKey::key(name));
        CodingNode child = fromPlist(value, path);
        path.pop_back();
        // Should a key come twice, the later value replaces the earlier one.
        object.insert_or_assign(std::move(name), std::move(child));
      }
      return CodingNode{std::move(object)};
    }
    default:
      corrupted(path, "The property list holds a value of a kind that is not supported.");
  }
}

}  // namespace

bool isPropertyListDate(CodingNode::Date date) {
  // libplist keeps dates as 32-bit seconds from 2001-01-01.
  const auto sinceEpoch = std::chrono::floor<std::chrono::seconds>(date).time_since_epoch().count() - plistEpoch;
  // Whole seconds are compared after flooring, so a fraction within the last permitted second
  // still passes.
  return sinceEpoch >= INT32_MIN && sinceEpoch <= INT32_MAX;
}

Data writePropertyList(const CodingNode& node, PropertyListFormat format) {
  PlistPtr root = toPlist(node);
  if (!root) throw EncodingError(std::any{}, {{}, "A value cannot be written as a property list.", nullptr});
  char* raw = nullptr;
  std::uint32_t length = 0;
  if (format == PropertyListFormat::binary) {
    plist_to_bin(root.get(), &raw, &length);
  } else {
    plist_to_xml(root.get(), &raw, &length);
  }
  // The buffer is libplist's own allocation; the bytes are copied into the returned Data and the
  // buffer is freed on return.
  MallocPtr<char> bytes(raw);
  if (!bytes) throw EncodingError(std::any{}, {{}, "The property list could not be written.", nullptr});
  const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.get());
  return Data(begin, begin + length);
}

CodingNode parsePropertyList(DataView bytes) {
  // libplist takes the length as 32 bits, so larger input has to be refused before the cast below
  // could cut it short.
  if (bytes.empty() || bytes.size() > UINT32_MAX) {
    corrupted({}, "The given data was not a valid property list: it is empty or too large.");
  }
  // The root is one level more than the nesting the decoder allows below it.
  const platform::PlistLimits limits{static_cast<std::size_t>(maxCodingDepth) + 1, maxCodingValues};
  switch (platform::precheckPropertyList(textOf(bytes), limits)) {
    case platform::PlistPrecheck::ok:
      break;
    case platform::PlistPrecheck::nulText:
      corrupted({}, "The property list holds text with a NUL character.");
    case platform::PlistPrecheck::malformed:
      corrupted({}, "The given data was not a valid property list.");
    case platform::PlistPrecheck::tooDeep:
      corrupted({}, fmt::format("The property list is nested deeper than {} levels.", maxCodingDepth));
    case platform::PlistPrecheck::tooMany:
      corrupted({}, fmt::format("The property list stands for more than {} values.", maxCodingValues));
  }
  plist_t raw = nullptr;
  plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &raw);
  PlistPtr root(raw);
  // The pointer is tested rather than a status code: raw stays null when no tree was built.
  if (!root) corrupted({}, "The given data was not a valid property list.");
  CodingPath path;
  return fromPlist(root.get(), path);
}

}  // namespace Baselith
