#pragma once
// The kernel's HID devices (/sys/bus/hid/devices), read below an injectable
// root: identity from each device's uevent (bus, vendor and product from
// HID_ID, name, physical path and unique id, which is the Bluetooth address
// for Bluetooth devices), the primary usage from its report descriptor (the
// usage of the first application collection: Generic Desktop 0x01 Mouse 0x02,
// Keyboard 0x06; Digitizer 0x0D Touch Pad 0x05), and the maker's name where
// the device sits on a USB device that names one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/FileReader.h"

namespace platform::kernel {

enum class HidBus : std::uint16_t { usb = 0x03, bluetooth = 0x05, i2c = 0x18 };

struct HidUsage {
  std::uint16_t page = 0;
  std::uint16_t usage = 0;
  friend bool operator==(const HidUsage&, const HidUsage&) = default;
};

struct HidDevice {
  std::string name;  // folder name, e.g. "0005:046D:B023.0001"
  std::uint16_t bus = 0;
  std::uint32_t vendorId = 0;
  std::uint32_t productId = 0;
  std::string hidName;  // HID_NAME
  std::string phys;     // HID_PHYS
  std::string uniq;     // HID_UNIQ (Bluetooth address, USB serial or empty)
  std::optional<std::string> driver;
  std::optional<HidUsage> primaryUsage;
  std::optional<std::string> manufacturer;

  // "USB", "Bluetooth", "I2C" or "Other".
  std::string transport() const;
};

// The primary usage of a report descriptor: the page and usage in force at
// its first application collection; absent when there is none or the
// descriptor is cut short.
std::optional<HidUsage> primaryUsage(std::string_view reportDescriptor);

class HidDeviceReader {
 public:
  explicit HidDeviceReader(std::string root = "/");
  // Every device, ordered by folder name; devices without a readable HID_ID
  // are left out.
  std::vector<HidDevice> devices() const;
  std::optional<HidDevice> device(const std::string& name) const;

 private:
  FileReader reader_;
};

// Whether two Bluetooth addresses (or other identifiers) are the same text,
// ignoring ASCII letter case: BlueZ writes addresses in upper case, the
// kernel in lower case.
bool sameIdentifier(std::string_view a, std::string_view b);

}  // namespace platform::kernel
