#pragma once
// One property of a registry entry (platform/kernel/registry/RegistryEntry.h)
// read as a number or as a text.
//
// How the bytes are read depends on where the entry came from:
// - device-tree nodes: a number is the first big-endian 32-bit cell (bytes
//   the property lacks count as zero bytes at its end, an empty property is
//   0); a text is the whole property, zero bytes included ("abc\0" gives a
//   four-character text ending in NUL);
// - sysfs folders: every attribute is text (without its trailing newline);
//   a number is the whole text as a decimal or "0x" hexadecimal number,
//   absent when the text is not one;
// - entries made in memory: a number is the first four bytes in the
//   machine's byte order, padded with zero bytes (0x2A 00 00 00 gives 42,
//   0x01 0x02 gives 513); a text as for device-tree nodes.
// A missing property, and bytes that are not UTF-8 for a text, give nothing.
// Numbers are unsigned 32-bit; a sysfs number above that range is unsigned
// 64-bit. Stateless; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Number.h"
#include "platform/kernel/registry/RegistryEntry.h"

namespace Hostara {

class IOKitHelper {
 public:
  static std::optional<platform::Number> number(const platform::kernel::RegistryEntry& entry, std::string_view key);
  static std::optional<std::string> string(const platform::kernel::RegistryEntry& entry, std::string_view key);
};

}  // namespace Hostara
