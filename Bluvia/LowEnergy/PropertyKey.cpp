/*
 * Converts PropertyKey cases to and from text through one table.
 */
#include "Bluvia/LowEnergy/PropertyKey.h"

#include <array>

namespace Bluvia {

namespace {
// Indexed by the case's number, so the order must follow the enum: firmware is 3 and finds
// "firmware".
constexpr std::array<std::string_view, 5> rawValues{"serialNumber", "hardwareRevision", "softwareRevision", "firmware",
                                                    "bluetoothSerial"};
}

std::string_view rawValue(PropertyKey key) { return rawValues[static_cast<size_t>(key)]; }

std::optional<PropertyKey> propertyKeyFromRawValue(std::string_view text) {
  for (size_t i = 0; i < rawValues.size(); ++i) {
    if (rawValues[i] == text) return static_cast<PropertyKey>(i);
  }
  return std::nullopt;
}

}  // namespace Bluvia
