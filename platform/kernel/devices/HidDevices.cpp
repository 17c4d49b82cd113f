/*
 * Reads HID devices from sysfs and interprets their report descriptors. devices() lists the folder
 * names and passes each to device(), which takes the identity from uevent, the usage from the
 * descriptor through primaryUsage(), and for USB devices the maker from a parent folder. Only the
 * identity is required: the other facts stay empty or absent when their source is missing. Kernel
 * texts go through toValidUtf8 before they are stored.
 */
#include "platform/kernel/devices/HidDevices.h"

#include <algorithm>
#include <filesystem>

#include "platform/kernel/TextFields.h"
#include "platform/kernel/devices/Listing.h"
#include "platform/kernel/Utf8.h"

namespace platform::kernel {

std::string HidDevice::transport() const {
  switch (static_cast<HidBus>(bus)) {
    case HidBus::usb:
      return "USB";
    case HidBus::bluetooth:
      return "Bluetooth";
    case HidBus::i2c:
      return "I2C";
  }
  // The bus is stored as the raw number, so values outside HidBus are possible and end here.
  return "Other";
}

// Walks the descriptor item by item, keeping just the state needed to name the first application
// collection. For the bytes 05 01 09 02 A1 01, the page becomes 1, the usage 2, and the collection
// item of type 1 returns {1, 2}.
std::optional<HidUsage> primaryUsage(std::string_view d) {
  std::uint16_t page = 0;             // global Usage Page
  bool haveUsage = false;              // a local Usage since the last main item
  std::uint32_t usage = 0;             // the first of them
  bool extended = false;               // that usage carried its own page (4 bytes)
  size_t i = 0;
  while (i < d.size()) {
    const auto prefix = static_cast<std::uint8_t>(d[i]);
    if (prefix == 0xFE) {  // long item: data size in the next byte, tag after it
      if (i + 2 >= d.size()) return std::nullopt;
      // Three bytes cover the prefix, the size and the tag. A size reaching past the end moves i
      // beyond the data, which ends the loop with no result.
      i += 3 + static_cast<std::uint8_t>(d[i + 1]);
      continue;
    }
    // The low two bits encode the data length, where 3 stands for four bytes. The tag below keeps
    // the other six bits, so an item is recognised whatever its data length.
    const size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
    if (i + 1 + size > d.size()) return std::nullopt;
    std::uint32_t data = 0;
    for (size_t b = 0; b < size; ++b) data |= std::uint32_t(static_cast<std::uint8_t>(d[i + 1 + b])) << (8 * b);
    const std::uint8_t tag = prefix & 0xFC;
    if (tag == 0x04) {  // Usage Page
      page = static_cast<std::uint16_t>(data);
    } else if (tag == 0x08) {  // Usage
      // Several usages may precede a collection; the first one wins.
      if (!haveUsage) {
        haveUsage = true;
        usage = data;
        extended = size == 4;
      }
    } else if (tag == 0xA0) {  // Collection
      // Type 1 is an application collection. A four-byte usage holds its page in the upper half:
      // 0B 02 00 01 00 gives 0x00010002, so page 1 and usage 2, whatever page is in force.
      if (data == 0x01 && haveUsage) {
        // A short usage is read with the page in force at the main item.
        if (extended) return HidUsage{static_cast<std::uint16_t>(usage >> 16), static_cast<std::uint16_t>(usage)};
        return HidUsage{page, static_cast<std::uint16_t>(usage)};
      }
      // Local items belong to one main item. Without this reset, a usage given for a physical
      // collection would be taken for a later application collection.
      haveUsage = false;
    } else if ((prefix & 0x0C) == 0x00) {  // any other main item ends the local items
      haveUsage = false;
    }
    i += 1 + size;
  }
  return std::nullopt;
}

bool sameIdentifier(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

HidDeviceReader::HidDeviceReader(std::string root) : reader_(std::move(root)) {}

std::optional<HidDevice> HidDeviceReader::device(const std::string& name) const {
  // The name becomes one path component, so anything that would lead out of the devices folder is
  // refused.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
  const std::string folder = "sys/bus/hid/devices/" + name;
  auto uevent = reader_.read(folder + "/uevent", 64 * 1024);
  if (!uevent) return std::nullopt;
  HidDevice device;
  device.name = name;
  bool haveId = false;
  forEachLine(*uevent, [&](std::string_view line) {
    auto eq = line.find('=');
    if (eq == std::string_view::npos) return;
    std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "HID_ID") {
      // bus:vendor:product, each in hexadecimal
      auto first = value.find(':'), second = value.find(':', first + 1);
      // Without any colon, first + 1 wraps round to 0 and the second search fails as well, so both
      // results are tested before the value is cut up.
      if (first == std::string_view::npos || second == std::string_view::npos) return;
      std::uint32_t bus = 0, vendor = 0, product = 0;
      // "0005:0000046D:0000B023" gives bus 5, vendor 0x046D and product 0xB023. The fields are
      // assigned together after all three parse, so a malformed line leaves no partial identity;
      // the bus limit keeps the cast to 16 bits from cutting off digits.
      if (parseUnsigned(value.substr(0, first), bus, 16) &&
          parseUnsigned(value.substr(first + 1, second - first - 1), vendor, 16) &&
          parseUnsigned(value.substr(second + 1), product, 16) && bus <= 0xFFFF) {
        device.bus = static_cast<std::uint16_t>(bus);
        device.vendorId = vendor;
        device.productId = product;
        haveId = true;
      }
    } else if (key == "HID_NAME") {
      device.hidName = toValidUtf8(value);
    } else if (key == "HID_PHYS") {
      device.phys = toValidUtf8(value);
    } else if (key == "HID_UNIQ") {
      device.uniq = toValidUtf8(value);
    } else if (key == "DRIVER") {
      device.driver = toValidUtf8(value);
    }
  });
  if (!haveId) return std::nullopt;
  if (auto descriptor = reader_.read(folder + "/report_descriptor", 64 * 1024)) {
    device.primaryUsage = primaryUsage(*descriptor);
  }
  // A USB device names its maker in the "manufacturer" file of the USB
  // device above the interface the HID device hangs off.
  if (device.bus == static_cast<std::uint16_t>(HidBus::usb)) {
    std::error_code ec;
    // Entries in the bus folder are links. Resolving them first makes parent_path climb the real
    // device hierarchy instead of ending up in the bus folder.
    auto real = std::filesystem::canonical(reader_.path(folder), ec);
    const std::filesystem::path root = std::filesystem::weakly_canonical(reader_.root(), ec);
    auto dir = real.parent_path();
    // The root is resolved too, so the two lengths are comparable: a folder above the device is
    // still below the root while its path is longer. The climb covers at most three levels.
    for (int level = 0; !ec && level < 3 && dir.string().size() > root.string().size();
         ++level, dir = dir.parent_path()) {
      FileReader here(dir.string());
      // Requiring idVendor as well identifies the folder as a USB device, not an interface or some
      // other parent that has a "manufacturer" file.
      if (auto maker = here.readLine("manufacturer"); maker && here.readLine("idVendor")) {
        device.manufacturer = toValidUtf8(*maker);
        break;
      }
    }
  }
  return device;
}

std::vector<HidDevice> HidDeviceReader::devices() const {
  const auto names = sortedEntryNames(reader_, "sys/bus/hid/devices");
  std::vector<HidDevice> out;
  out.reserve(names.size());
  for (const auto& name : names) {
    // A device unplugged after the listing yields nothing here and is skipped without spoiling the
    // rest.
    if (auto d = device(name)) out.push_back(std::move(*d));
  }
  return out;
}

}  // namespace platform::kernel
