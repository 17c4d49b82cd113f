#pragma once
// Builds a fixture sysfs tree of HID devices and power supplies below a
// temporary folder, laid out as the kernel lays it out: devices under
// sys/devices/..., reached through sys/bus/hid/devices/<id> links, and
// sys/class/power_supply/<name> links to supplies inside their device's
// folder, each with a "device" link back. Header-only.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace testing_support {

namespace hid_descriptors {
// The start of real report descriptors: usage page, usage, application collection.
inline const std::string mouse{"\x05\x01\x09\x02\xA1\x01\x09\x01\xA1\x00\xC0\xC0", 12};
inline const std::string keyboard{"\x05\x01\x09\x06\xA1\x01\x05\x07\x19\xE0\x29\xE7\xC0", 13};
inline const std::string touchpad{"\x05\x0D\x09\x05\xA1\x01\x09\x22\xA1\x02\xC0\xC0", 12};
}  // namespace hid_descriptors

class SysfsDevices {
 public:
  const std::filesystem::path& root() const { return folder_.path(); }

  struct Hid {
    std::string name;  // "0005:046D:B023.0001"
    std::string hidName;
    std::string uniq;
    std::string descriptor;
    std::string usbManufacturer;  // non-empty: the device sits on a USB device naming its maker
    std::string driver = "hid-generic";
  };

  // Adds a HID device; returns its real folder.
  std::filesystem::path addHid(const Hid& hid) {
    unsigned bus = std::stoul(hid.name.substr(0, 4), nullptr, 16);
    unsigned vendor = std::stoul(hid.name.substr(5, 4), nullptr, 16);
    unsigned product = std::stoul(hid.name.substr(10, 4), nullptr, 16);
    std::filesystem::path parent = folder_.path() / "sys/devices/virtual/misc/uhid";
    if (!hid.usbManufacturer.empty()) {
      auto usb = folder_.path() / "sys/devices/pci0000:00/usb1" / ("1-" + std::to_string(counter_++));
      std::filesystem::create_directories(usb);
      write(usb / "manufacturer", hid.usbManufacturer + "\n");
      write(usb / "idVendor", hex4(vendor) + "\n");
      parent = usb / (usb.filename().string() + ":1.0");
    }
    auto dir = parent / hid.name;
    std::filesystem::create_directories(dir);
    char id[64];
    std::snprintf(id, sizeof id, "%04X:%08X:%08X", bus, vendor, product);
    write(dir / "uevent", "DRIVER=" + hid.driver + "\nHID_ID=" + id + "\nHID_NAME=" + hid.hidName +
                              "\nHID_PHYS=phys\nHID_UNIQ=" + hid.uniq + "\nMODALIAS=hid:b" + hex4(bus) + "\n");
    write(dir / "report_descriptor", hid.descriptor);
    auto bus_dir = folder_.path() / "sys/bus/hid/devices";
    std::filesystem::create_directories(bus_dir);
    std::filesystem::create_symlink(std::filesystem::relative(dir, bus_dir), bus_dir / hid.name);
    hids_[hid.name] = dir;
    return dir;
  }

  // Adds a power supply with these files ("capacity" -> "80"); attached to
  // the HID device of that name when one was added, else a virtual device.
  void addSupply(const std::string& name, const std::map<std::string, std::string>& files,
                 const std::string& hidName = "") {
    std::filesystem::path device = hidName.empty() ? folder_.path() / "sys/devices/virtual/power" : hids_.at(hidName);
    auto dir = device / "power_supply" / name;
    std::filesystem::create_directories(dir);
    for (const auto& [file, value] : files) write(dir / file, value + "\n");
    if (!hidName.empty()) std::filesystem::create_symlink(std::filesystem::relative(device, dir), dir / "device");
    auto classDir = folder_.path() / "sys/class/power_supply";
    std::filesystem::create_directories(classDir);
    std::filesystem::create_symlink(std::filesystem::relative(dir, classDir), classDir / name);
  }

 private:
  static void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string hex4(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04x", v & 0xFFFF);
    return b;
  }
  TempFolder folder_;
  std::map<std::string, std::filesystem::path> hids_;
  int counter_ = 1;
};

}  // namespace testing_support
