/*
 * Ties each device kind to its coded text and its localized name through one table indexed by the
 * enumerator's integer value.
 */
#include "Bluvia/Model/DeviceType.h"

#include "Bluvia/Model/Resources.h"

namespace Bluvia {

namespace {
struct Names {
  std::string_view raw, key;
};
// Rows must follow the enumerator order of DeviceType: mouse is 2, so names[2] supplies "Mouse".
// Swapping rows would change what records encode.
constexpr std::array<Names, 8> names{{{"undefined", "UNDEFINED"},
                                      {"Keyboard", "KEYBOARD"},
                                      {"Mouse", "MOUSE"},
                                      {"Trackpad", "TRACKPAD"},
                                      {"Headphones", "HEADPHONES"},
                                      {"Headset", "HEADSET"},
                                      {"Low Energy", "LOW_ENERGY"},
                                      {"CHARGING_CASE", "CHARGING_CASE"}}};
}  // namespace

std::string_view rawValue(DeviceType type) { return names[static_cast<size_t>(type)].raw; }

std::optional<DeviceType> deviceTypeFromRawValue(std::string_view text) {
  for (DeviceType type : allDeviceTypes) {
    // Comparing through rawValue makes reading and writing use the same row, so they cannot
    // disagree.
    if (rawValue(type) == text) return type;
  }
  return std::nullopt;
}

std::string description(DeviceType type) { return localized(names[static_cast<size_t>(type)].key); }

}  // namespace Bluvia
