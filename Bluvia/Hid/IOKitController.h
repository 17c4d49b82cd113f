#pragma once
// What the kernel's device registry says about a Bluetooth or HID device,
// found by its address or unique identifier. On Linux the registry is sysfs:
// /sys/bus/hid/devices, whose HID_UNIQ is the device's Bluetooth address for
// Bluetooth devices (the kernel writes it in lower case, BlueZ in upper case,
// so identifiers compare without regard to letter case).
//
// Found answers are cached per key for the life of the object (and served
// even after the device went away); an unfound key walks the registry again
// on every call. Runs synchronously on the caller's thread, without locks.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Bluvia {

struct DeviceProperties {
  // The HID primary usage (on the Generic Desktop page, 2 is Mouse and 6 is
  // Keyboard) and the page it belongs to (1 Generic Desktop, 0x0D Digitizer).
  std::int64_t primaryUsage = 0;
  std::int64_t primaryUsagePage = 1;
  // The maker's name, "-" when the registry has none.
  std::string manufacturer;

  bool isMouse() const { return primaryUsagePage == 1 && primaryUsage == 2; }
  bool isKeyboard() const { return primaryUsagePage == 1 && primaryUsage == 6; }
};

class IIOKitController {
 public:
  virtual ~IIOKitController() = default;
  virtual std::optional<std::string> lookupManufacturer(const std::string& address) = 0;
  virtual std::optional<DeviceProperties> lookupDeviceProperties(const std::string& uniqueId) = 0;
};

class IOKitController : public IIOKitController {
 public:
  // `root` is the folder below which sysfs is read ("/" for the live system).
  explicit IOKitController(std::string root = "/");

  // The maker's name the registry gives for the device with that address
  // (only devices on USB carry one); absent when none does.
  std::optional<std::string> lookupManufacturer(const std::string& address) override;
  // The primary usage of the HID device whose unique identifier is the text;
  // every matching device is visited and the last one's usage (and maker,
  // when it names one) wins. Devices without a primary usage do not match.
  std::optional<DeviceProperties> lookupDeviceProperties(const std::string& uniqueId) override;

  const std::map<std::string, std::string>& manufacturers() const { return manufacturers_; }
  const std::map<std::string, DeviceProperties>& deviceProperties() const { return deviceProperties_; }

 private:
  std::string root_;
  std::map<std::string, std::string> manufacturers_;
  std::map<std::string, DeviceProperties> deviceProperties_;
};

}  // namespace Bluvia
