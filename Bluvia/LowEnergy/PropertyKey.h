#pragma once
// The keys of a low-energy device's identification strings; the raw values
// are the case names.

#include <optional>
#include <string_view>

namespace Bluvia {

enum class PropertyKey { serialNumber, hardwareRevision, softwareRevision, firmware, bluetoothSerial };

std::string_view rawValue(PropertyKey key);
// Exactly one of the five raw values (case-sensitive), else absent.
std::optional<PropertyKey> propertyKeyFromRawValue(std::string_view text);

}  // namespace Bluvia
