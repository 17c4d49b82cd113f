// The HID battery scan and the registry lookups on a fixture sysfs tree: a
// Bluetooth keyboard, a USB mouse charging, a trackpad known by its report
// descriptor, and devices seen twice.
#include <gtest/gtest.h>

#include <algorithm>

#include "Bluvia/Hid/BluetoothFinder.h"
#include "Bluvia/Hid/IOKitController.h"
#include "tests/support/SysfsDevices.h"

namespace Bluvia {
namespace {

namespace d = testing_support::hid_descriptors;
using Files = std::map<std::string, std::string>;

Files battery(const std::string& capacity, const std::string& status, const std::string& model = "") {
  Files f{{"type", "Battery"}, {"scope", "Device"}, {"capacity", capacity}, {"status", status}};
  if (!model.empty()) f["model_name"] = model;
  return f;
}

class HidScanTest : public ::testing::Test {
 protected:
  HidScanTest() {
    // Bluetooth keyboard (Apple's company identifier 76).
    sys.addHid({"0005:004C:0267.0001", "Magic Keyboard", "aa:bb:cc:dd:ee:01", d::keyboard});
    sys.addSupply("hid-aa:bb:cc:dd:ee:01-battery", battery("80", "Discharging"), "0005:004C:0267.0001");
    // USB mouse charging, named like a keyboard: its descriptor decides.
    sys.addHid({"0003:046D:C08B.0002", "Logitech Keyboard Buddy", "", d::mouse, "Logitech"});
    sys.addSupply("hidpp_battery_0", battery("55", "Charging", "Keyboard Buddy Mouse"), "0003:046D:C08B.0002");
    // A trackpad known only by its report descriptor (vendor 1452 is no maker of the table).
    sys.addHid({"0005:05AC:0265.0003", "Touch Surface", "aa:bb:cc:dd:ee:03", d::touchpad});
    sys.addSupply("hid-aa:bb:cc:dd:ee:03-battery", battery("1", "Discharging"), "0005:05AC:0265.0003");
    // A Bluetooth mouse that two drivers report: taken once, from the earlier class.
    sys.addHid({"0005:046D:B023.0004", "MX Anywhere", "AA:BB:CC:DD:EE:04", d::mouse});
    sys.addSupply("hid-aa:bb:cc:dd:ee:04-battery", battery("30", "Discharging"), "0005:046D:B023.0004");
    sys.addSupply("hidpp_battery_1", battery("31", "Discharging", "MX Anywhere 3"), "0005:046D:B023.0004");
    // Two USB headsets whose serials differ only in letter case: one record.
    sys.addHid({"0003:1234:0001.0005", "Headset", "", std::string("\x05\x0C\x09\x01\xA1\x01", 6)});
    sys.addHid({"0003:1234:0001.0006", "Headset", "", std::string("\x05\x0C\x09\x01\xA1\x01", 6)});
    Files h1 = battery("70", "Discharging"), h2 = battery("71", "Discharging");
    h1["serial_number"] = "ABC123";
    h2["serial_number"] = "abc123";
    sys.addSupply("ps-controller-battery-1", h1, "0003:1234:0001.0005");
    sys.addSupply("ps-controller-battery-2", h2, "0003:1234:0001.0006");
    // Not records: the computer's battery, a device battery without capacity,
    // one not attached to a HID device.
    sys.addSupply("BAT0", {{"type", "Battery"}, {"scope", "System"}, {"capacity", "90"}});
    sys.addHid({"0005:046D:B024.0007", "Levels Only", "aa:bb:cc:dd:ee:07", d::mouse});
    sys.addSupply("hidpp_battery_2", {{"type", "Battery"}, {"scope", "Device"}, {"capacity_level", "Low"}},
                  "0005:046D:B024.0007");
    sys.addSupply("orphan_battery", battery("50", "Discharging", "Orphan"));
  }

  BatteryDeviceRef bySerial(const std::vector<BatteryDeviceRef>& list, const std::string& serial) {
    for (const auto& device : list) {
      if (device->serial() == serial) return device;
    }
    return nullptr;
  }

  testing_support::SysfsDevices sys;
};

TEST_F(HidScanTest, RecordsLevelsAndChargingStates) {
  BluetoothFinder finder(sys.root().string());
  EXPECT_TRUE(finder.devices().empty());
  finder.refresh();
  const auto& devices = finder.devices();
  ASSERT_EQ(devices.size(), 5u);

  auto keyboard = bySerial(devices, "aa:bb:cc:dd:ee:01");
  ASSERT_TRUE(keyboard);
  EXPECT_EQ(keyboard->type(), DeviceType::keyboard);
  EXPECT_EQ(keyboard->name(), "Magic Keyboard");
  EXPECT_EQ(keyboard->batteryLevel(), 80);
  EXPECT_FALSE(keyboard->isCharging());
  EXPECT_EQ(keyboard->manufacturer(), "Apple Inc.");
  EXPECT_EQ(keyboard->productId(), 0x0267);
  EXPECT_FALSE(keyboard->vendorId());

  auto mouse = bySerial(devices, "hidpp_battery_0");  // no unique id, no serial: the supply's name
  ASSERT_TRUE(mouse);
  EXPECT_EQ(mouse->type(), DeviceType::mouse);
  EXPECT_EQ(mouse->name(), "Keyboard Buddy Mouse");
  EXPECT_EQ(mouse->batteryLevel(), 55);
  EXPECT_TRUE(mouse->isCharging());
  EXPECT_EQ(mouse->manufacturer(), "Logitech Inc.");

  auto trackpad = bySerial(devices, "aa:bb:cc:dd:ee:03");
  ASSERT_TRUE(trackpad);
  EXPECT_EQ(trackpad->type(), DeviceType::trackpad);
  EXPECT_EQ(trackpad->batteryLevel(), 1);  // an integer 1 is one percent
  EXPECT_FALSE(trackpad->manufacturer());

  auto twice = bySerial(devices, "AA:BB:CC:DD:EE:04");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->name(), "MX Anywhere 3");  // the HID++ driver's class comes first
  EXPECT_EQ(twice->batteryLevel(), 31);

  auto headset = bySerial(devices, "ABC123");
  ASSERT_TRUE(headset);
  EXPECT_EQ(headset->batteryLevel(), 70);
  EXPECT_FALSE(bySerial(devices, "abc123"));

  // A scan does not touch the list; each class scans alone.
  EXPECT_EQ(finder.scan("hid").size(), 3u);
  EXPECT_EQ(finder.scan("hidpp_battery").size(), 2u);
  EXPECT_EQ(finder.properties("hidpp_battery")->size(), 3u);
  EXPECT_FALSE(finder.properties("wacom_battery"));
  EXPECT_EQ(finder.devices().size(), 5u);
}

TEST_F(HidScanTest, KindRulesOnTables) {
  BluetoothFinder finder("/nonexistent");
  auto table = [](std::initializer_list<std::pair<const std::string, std::any>> extra) {
    PropertyTable t{{"DeviceAddress", std::string("A")},     {"BatteryPercent", platform::Number::fromInt(85)},
                    {"Transport", std::string("Bluetooth")}, {"VendorID", platform::Number::fromInt(76)},
                    {"ProductID", std::int64_t{1}},          {"Product", std::string("Thing")}};
    for (const auto& [k, v] : extra) t[k] = v;
    return t;
  };
  struct Case {
    PropertyTable table;
    DeviceType type;
  };
  const std::vector<Case> cases = {
      {table({{"HIDDefaultBehavior", std::string("Mouse")}, {"x", std::string("KBLowBattery")}}), DeviceType::mouse},
      {table({{"HIDDefaultBehavior", std::string("mouse")}, {"x", std::string("KBLowBattery")}}), DeviceType::keyboard},
      {table({{"x", std::string("USBConnectedMO")}}), DeviceType::mouse},
      {table({{"Product", std::string("Magic Keyboard")}}), DeviceType::keyboard},
      {table({{"KeyboardLanguage", std::int64_t{3}}}), DeviceType::keyboard},
      {table({}), DeviceType::trackpad},
  };
  for (const auto& c : cases) {
    auto device = finder.record(c.table);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->type(), c.type);
  }
  EXPECT_TRUE(finder.record(table({{"Transport", std::string("USB")}}))->isCharging());
  EXPECT_FALSE(finder.record(table({{"Transport", std::string("usb")}}))->isCharging());
  EXPECT_FALSE(finder.record(table({{"BatteryPercent", platform::Number::fromInt(0)}}))->batteryLevel());
  EXPECT_FALSE(finder.record(table({{"Product", std::string("")}})));
  auto noProductId = table({});
  noProductId.erase("ProductID");
  EXPECT_FALSE(finder.record(noProductId));
  finder.refresh();
  EXPECT_TRUE(finder.devices().empty());
}

TEST_F(HidScanTest, RegistryLookups) {
  IOKitController registry(sys.root().string());
  // BlueZ writes addresses in upper case, the kernel in lower case.
  auto keyboard = registry.lookupDeviceProperties("AA:BB:CC:DD:EE:01");
  ASSERT_TRUE(keyboard);
  EXPECT_TRUE(keyboard->isKeyboard());
  EXPECT_EQ(keyboard->primaryUsage, 6);
  EXPECT_EQ(keyboard->manufacturer, "-");
  auto trackpad = registry.lookupDeviceProperties("aa:bb:cc:dd:ee:03");
  ASSERT_TRUE(trackpad);
  EXPECT_FALSE(trackpad->isMouse());
  EXPECT_EQ(trackpad->primaryUsagePage, 0x0D);
  EXPECT_FALSE(registry.lookupDeviceProperties("11:22:33:44:55:66"));
  EXPECT_EQ(registry.deviceProperties().size(), 2u);

  // A found answer stays cached after the device went away.
  std::filesystem::remove(sys.root() / "sys/bus/hid/devices/0005:004C:0267.0001");
  EXPECT_TRUE(registry.lookupDeviceProperties("AA:BB:CC:DD:EE:01"));
  EXPECT_FALSE(IOKitController(sys.root().string()).lookupDeviceProperties("AA:BB:CC:DD:EE:01"));

  // Only a device on USB names its maker.
  EXPECT_FALSE(registry.lookupManufacturer("aa:bb:cc:dd:ee:04"));
  EXPECT_TRUE(registry.manufacturers().empty());
}

}  // namespace
}  // namespace Bluvia
