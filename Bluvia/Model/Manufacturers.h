#pragma once
// Makers' names by 16-bit identifier: Bluetooth company identifiers (76
// Apple, 158 Bose, 301 Sony) and one USB vendor identifier (1133 Logitech).

#include <cstdint>
#include <map>
#include <string>

namespace Bluvia {

struct Manufacturers {
  static const std::string apple;     // "Apple Inc."
  static const std::string bose;      // "Bose Corporation"
  static const std::string logitech;  // "Logitech Inc."
  static const std::string sony;      // "Sony Corporation"

  // The table, built once on first use (thread-safe). Readers that look an
  // identifier up here get no name for one that is not in it.
  static const std::map<std::uint16_t, std::string>& names();
  // The table's name, or the localized "UNKNOWN_MANUFACTURER".
  static std::string name(std::uint16_t vendorId);
};

}  // namespace Bluvia
