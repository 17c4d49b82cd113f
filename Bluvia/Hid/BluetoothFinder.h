#pragma once
// The battery charge of HID keyboards, mice, trackpads and other peripherals
// (Bluetooth or cable) as the kernel publishes it: every power supply of
// scope "Device" under /sys/class/power_supply, joined with the HID device it
// belongs to under /sys/bus/hid/devices, becomes a property table and, when
// the table carries what a record needs, a SingleBatteryDevice.
//
// Property tables (the keys a record is made from):
//   "DeviceAddress"      text    the HID device's unique id (the Bluetooth
//                                address), else the supply's serial number,
//                                else the supply's name
//   "BatteryPercent"     number  "capacity"
//   "Transport"          text    "USB", "Bluetooth", "I2C" or "Other"
//   "VendorID", "ProductID" integers from the HID device
//   "Product"            text    the supply's model name, else the HID name
//   "HIDDefaultBehavior" text    "Mouse", "Keyboard" or "Trackpad" from the
//                                report descriptor's primary usage
//   "Status"             text    "Charging", "Discharging", "Full", ...
// A table without address, percentage, transport, vendor, product
// identifier or a non-empty product name gives no record.
//
// Classes: the supplies are grouped by the driver family their name shows,
// scanned in this order; a device seen under two of them (the same address)
// is taken from the earlier one:
//   "hidpp_battery" (Logitech HID++), "wacom_battery", "ps-controller-battery",
//   "sony_controller_battery", "nintendo_switch_controller_battery",
//   "hid" (the HID core's own batteries, "hid-<id>-battery"), "other".
//
// A record is charging when its transport is USB or the supply reports
// "Charging". Synchronous, on the caller's thread, without locks; every scan
// reads sysfs afresh.

#include <any>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Bluvia/Model/BatteryDevice.h"

namespace Bluvia {

using PropertyTable = std::map<std::string, std::any>;

class IBluetoothFinder {
 public:
  virtual ~IBluetoothFinder() = default;
  virtual const std::vector<BatteryDeviceRef>& devices() const = 0;
  virtual void refresh() = 0;
  virtual std::vector<BatteryDeviceRef> scan() const = 0;
};

class BluetoothFinder : public IBluetoothFinder {
 public:
  // `root` is the folder below which sysfs is read ("/" for the live system).
  explicit BluetoothFinder(std::string root = "/");

  const std::string keyboardIdentifier = "KBLowBattery";
  const std::string mouseIdentifier = "MOLowBattery";
  const std::string mouseIdentifierUsb = "USBConnectedMO";

  // The classes in scan order.
  static const std::vector<std::string>& registryClasses();

  // The result of the last refresh; empty at creation.
  const std::vector<BatteryDeviceRef>& devices() const override { return devices_; }
  void setDevices(std::vector<BatteryDeviceRef> devices) { devices_ = std::move(devices); }
  // Empties the list, then fills it with scan().
  void refresh() override;
  // A fresh scan of every class, one record per serial (letter case ignored).
  std::vector<BatteryDeviceRef> scan() const override;
  // The records of one class, in name order.
  std::vector<BatteryDeviceRef> scan(const std::string& className) const;
  // The property tables of one class; absent when it has none.
  std::optional<std::vector<PropertyTable>> properties(const std::string& className) const;

  // One record from a table, or absent when the table lacks what it needs.
  std::shared_ptr<SingleBatteryDevice> record(const PropertyTable& table) const;

 private:
  // Every table, with its class.
  std::vector<std::pair<std::string, PropertyTable>> allTables() const;

  std::string root_;
  std::vector<BatteryDeviceRef> devices_;
};

}  // namespace Bluvia
