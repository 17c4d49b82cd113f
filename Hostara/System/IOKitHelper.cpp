/*
 * Reads a hardware registry property as a number or as text, decoding numbers by the kind of
 * entry: sysfs values are parsed as text, others as raw bytes.
 */
#include "Hostara/System/IOKitHelper.h"

#include <cstdint>

#include "platform/core/Utf8.h"
#include "platform/kernel/TextFields.h"

namespace Hostara {

using platform::kernel::RegistryEntry;

namespace {

std::optional<std::uint64_t> parseNumberText(std::string_view text) {
  std::uint64_t value;
  // Text such as "0x1f" is read as hexadecimal, giving 31; the prefix is cut off before parsing.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (platform::kernel::parseUnsigned(text.substr(2), value, 16)) return value;
    return std::nullopt;
  }
  if (platform::kernel::parseUnsigned(text, value)) return value;
  return std::nullopt;
}

}  // namespace

std::optional<platform::Number> IOKitHelper::number(const RegistryEntry& entry, std::string_view key) {
  auto bytes = entry.property(key);
  if (!bytes) return std::nullopt;
  if (entry.kind == RegistryEntry::Kind::sysfs) {
    auto value = parseNumberText(*bytes);
    if (!value) return std::nullopt;
    // The result is 32 bits wide where the value fits: 4294967295 does, 4294967296 becomes a
    // 64-bit number.
    if (*value > UINT32_MAX) return platform::Number::fromUInt64(*value);
    return platform::Number::fromUInt32(static_cast<std::uint32_t>(*value));
  }
  // Bytes beyond the fourth are ignored and absent ones count as zero.
  unsigned char b[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < 4 && i < bytes->size(); ++i) b[i] = static_cast<unsigned char>((*bytes)[i]);
  // Device tree cells are big-endian: bytes 00 00 01 00 give 256 there and 65536 for the other
  // kinds.
  std::uint32_t value =
      entry.kind == RegistryEntry::Kind::deviceTree
          ? (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3]
          : (std::uint32_t{b[3]} << 24) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[1]} << 8) | b[0];
  return platform::Number::fromUInt32(value);
}

std::optional<std::string> IOKitHelper::string(const RegistryEntry& entry, std::string_view key) {
  auto bytes = entry.property(key);
  if (!bytes || !platform::isValidUtf8(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace Hostara
