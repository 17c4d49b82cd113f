/*
 * Answers questions about a device by walking the HID devices in sysfs and comparing unique
 * identifiers, with one cache map per kind of answer. A cached answer returns before sysfs is
 * read.
 */
#include "Bluvia/Hid/IOKitController.h"

#include "Baselith/Foundation/String.h"
#include "platform/kernel/devices/HidDevices.h"

namespace Bluvia {

using platform::kernel::HidDeviceReader;
using platform::kernel::sameIdentifier;

IOKitController::IOKitController(std::string root) : root_(std::move(root)) {}

// The first match with a non-empty maker ends the walk. The cache key is the address as written,
// so another letter case gets its own entry.
std::optional<std::string> IOKitController::lookupManufacturer(const std::string& address) {
  if (auto it = manufacturers_.find(address); it != manufacturers_.end()) return it->second;
  for (const auto& device : HidDeviceReader(root_).devices()) {
    if (device.uniq.empty() || !sameIdentifier(device.uniq, address)) continue;
    if (!device.manufacturer || device.manufacturer->empty()) continue;
    manufacturers_[address] = *device.manufacturer;
    return *device.manufacturer;
  }
  return std::nullopt;
}

std::optional<DeviceProperties> IOKitController::lookupDeviceProperties(const std::string& uniqueId) {
  if (auto it = deviceProperties_.find(uniqueId); it != deviceProperties_.end()) return it->second;
  std::optional<DeviceProperties> found;
  std::optional<std::string> maker;
  for (const auto& device : HidDeviceReader(root_).devices()) {
    if (device.uniq.empty() || !sameIdentifier(device.uniq, uniqueId) || !device.primaryUsage) continue;
    found = DeviceProperties{device.primaryUsage->usage, device.primaryUsage->page, ""};
    // Kept apart from found, which each match replaces, so a later device without a maker keeps
    // the earlier one's.
    if (device.manufacturer) maker = device.manufacturer;
  }
  if (!found) return std::nullopt;
  found->manufacturer = maker.value_or(Baselith::String::placeholder());
  deviceProperties_[uniqueId] = *found;
  return found;
}

}  // namespace Bluvia
