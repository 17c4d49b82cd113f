#pragma once
// The kinds of battery device. The raw values are the coded form, letter for
// letter ("undefined" in lower case, "Low Energy" with a blank,
// "CHARGING_CASE" with an underscore); making a kind from a text matches
// them exactly.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Bluvia {

enum class DeviceType { undefined, keyboard, mouse, trackpad, headphones, headset, lowEnergy, chargingCase };

// The eight kinds in their order.
inline constexpr std::array<DeviceType, 8> allDeviceTypes{
    DeviceType::undefined,  DeviceType::keyboard, DeviceType::mouse,     DeviceType::trackpad,
    DeviceType::headphones, DeviceType::headset,  DeviceType::lowEnergy, DeviceType::chargingCase};

std::string_view rawValue(DeviceType type);
// The kind whose raw value is exactly the text (case-sensitive), else absent.
std::optional<DeviceType> deviceTypeFromRawValue(std::string_view text);
// The localized name of the kind, from the library's bundle.
std::string description(DeviceType type);

}  // namespace Bluvia
