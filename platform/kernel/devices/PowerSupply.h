#pragma once
// The kernel's power supplies (/sys/class/power_supply), read below an
// injectable root so tests run on fixture trees. Batteries of peripherals
// (HID mice, keyboards, headsets, game pads) are entries of scope "Device";
// the computer's own batteries and mains are of scope "System" or have none.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/FileReader.h"

namespace platform::kernel {

struct PowerSupplyEntry {
  std::string name;                          // folder name, e.g. "hid-aa:bb:cc:dd:ee:ff-battery"
  std::string type;                          // "Battery", "Mains", "USB", ...
  std::optional<std::string> scope;          // "Device", "System", "Unknown"
  std::optional<std::int64_t> capacity;      // percent, as the driver reports it
  std::optional<std::string> capacityLevel;  // "Full", "Normal", "Low", "Critical", "Unknown"
  std::optional<std::string> status;         // "Charging", "Discharging", "Full", "Not charging", "Unknown"
  std::optional<std::string> modelName;
  std::optional<std::string> manufacturer;
  std::optional<std::string> serialNumber;
  // The folder name of the device the supply belongs to (the target of its
  // "device" link): for HID batteries the HID device, e.g. "0005:046D:B023.0001".
  std::optional<std::string> deviceName;

  bool isDeviceScope() const { return scope && *scope == "Device"; }
};

class PowerSupplyReader {
 public:
  explicit PowerSupplyReader(std::string root = "/");
  // Every entry, ordered by name; texts are valid UTF-8 (invalid bytes
  // replaced), numbers that do not parse are absent.
  std::vector<PowerSupplyEntry> entries() const;
  std::optional<PowerSupplyEntry> entry(const std::string& name) const;

 private:
  FileReader reader_;
};

}  // namespace platform::kernel
