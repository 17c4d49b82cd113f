// Power supplies and HID devices of a fixture sysfs tree, and report
// descriptors.
#include <gtest/gtest.h>

#include "platform/kernel/devices/HidDevices.h"
#include "platform/kernel/devices/PowerSupply.h"
#include "tests/support/SysfsDevices.h"

namespace platform::kernel {
namespace {

namespace d = testing_support::hid_descriptors;

// Each descriptor is given as raw bytes, and the result is the page and usage of its first
// application collection.
TEST(HidDescriptorTest, PrimaryUsage) {
  EXPECT_EQ(primaryUsage(d::mouse), (HidUsage{1, 2}));
  EXPECT_EQ(primaryUsage(d::keyboard), (HidUsage{1, 6}));
  EXPECT_EQ(primaryUsage(d::touchpad), (HidUsage{0x0D, 5}));
  // A physical collection before the application one does not count; an
  // extended (4-byte) usage carries its own page; a long item is skipped.
  EXPECT_EQ(primaryUsage(std::string("\x05\x01\x09\x01\xA1\x00\xC0\x0B\x06\x00\x01\x00\xA1\x01", 14)),
            (HidUsage{1, 6}));
  EXPECT_EQ(primaryUsage(std::string("\xFE\x02\x10\xAA\xBB\x05\x01\x09\x02\xA1\x01", 11)), (HidUsage{1, 2}));
  // The count of 7 keeps the zero byte, at which a plain C string would end. The page is stored
  // low byte first, so 00 FF reads as 0xFF00.
  EXPECT_EQ(primaryUsage(std::string("\x06\x00\xFF\x09\x01\xA1\x01", 7)), (HidUsage{0xFF00, 1}));
  // Cut short, empty or without an application collection: absent.
  EXPECT_EQ(primaryUsage(std::string("\x05\x01\x09", 3)), std::nullopt);
  EXPECT_EQ(primaryUsage(""), std::nullopt);
  // There is an application collection here, but the item 81 02 before it has already used up the
  // usage, so none is left for the collection.
  EXPECT_EQ(primaryUsage(std::string("\x05\x01\x09\x02\x81\x02\xA1\x01", 8)), std::nullopt);
}

// Builds one tree with both kinds of device, then reads it through both readers. Entries are added
// out of order on purpose of the index checks below, which expect them by name.
TEST(DeviceReadersTest, FixtureTree) {
  testing_support::SysfsDevices sys;
  // The folder name carries bus, vendor and product in hexadecimal; transport(), vendorId and
  // productId are checked against it below.
  sys.addHid({"0005:004C:0267.0001", "Magic Keyboard", "aa:bb:cc:dd:ee:01", d::keyboard});
  sys.addHid({"0003:046D:C52B.0002", "Logitech USB Receiver", "", d::mouse, "Logitech"});
  // The last argument ties the battery to its HID device, which comes back as deviceName.
  sys.addSupply("hid-aa:bb:cc:dd:ee:01-battery",
                {{"type", "Battery"},
                 {"scope", "Device"},
                 {"capacity", "80"},
                 {"status", "Discharging"},
                 {"model_name", "Magic Keyboard"}},
                "0005:004C:0267.0001");
  // "x1" is not a number: the capacity must come out absent, not as 0 or 1.
  sys.addSupply("BAT0", {{"type", "Battery"}, {"scope", "System"}, {"capacity", "x1"}});
  sys.addSupply("AC", {{"type", "Mains"}, {"online", "1"}});

  auto supplies = PowerSupplyReader(sys.root().string()).entries();
  ASSERT_EQ(supplies.size(), 3u);
  EXPECT_EQ(supplies[0].name, "AC");
  // A missing scope file leaves the field empty, and the supply is still listed.
  EXPECT_FALSE(supplies[0].scope);
  EXPECT_EQ(supplies[1].name, "BAT0");
  EXPECT_FALSE(supplies[1].capacity);
  EXPECT_FALSE(supplies[1].isDeviceScope());
  const auto& keyboard = supplies[2];
  EXPECT_TRUE(keyboard.isDeviceScope());
  EXPECT_EQ(keyboard.capacity, 80);
  EXPECT_EQ(keyboard.status, "Discharging");
  EXPECT_EQ(keyboard.modelName, "Magic Keyboard");
  EXPECT_EQ(keyboard.deviceName, "0005:004C:0267.0001");
  // An entry is asked for by its plain name; one that climbs out of the folder gives nothing.
  EXPECT_FALSE(PowerSupplyReader(sys.root().string()).entry("../BAT0"));

  auto hids = HidDeviceReader(sys.root().string()).devices();
  ASSERT_EQ(hids.size(), 2u);
  EXPECT_EQ(hids[0].name, "0003:046D:C52B.0002");
  EXPECT_EQ(hids[0].transport(), "USB");
  EXPECT_EQ(hids[0].vendorId, 0x046Du);
  EXPECT_EQ(hids[0].productId, 0xC52Bu);
  EXPECT_EQ(hids[0].manufacturer, "Logitech");
  EXPECT_EQ(hids[0].primaryUsage, (HidUsage{1, 2}));
  EXPECT_EQ(hids[1].transport(), "Bluetooth");
  EXPECT_EQ(hids[1].uniq, "aa:bb:cc:dd:ee:01");
  EXPECT_EQ(hids[1].hidName, "Magic Keyboard");
  EXPECT_EQ(hids[1].driver, "hid-generic");
  EXPECT_FALSE(hids[1].manufacturer);
  // Letter case does not count when identifiers are compared, but each digit does.
  EXPECT_TRUE(sameIdentifier("AA:BB:CC:DD:EE:01", hids[1].uniq));
  EXPECT_FALSE(sameIdentifier("AA:BB:CC:DD:EE:02", hids[1].uniq));

  // A missing tree gives nothing.
  EXPECT_TRUE(PowerSupplyReader("/nonexistent-root").entries().empty());
  EXPECT_TRUE(HidDeviceReader("/nonexistent-root").devices().empty());
}

}  // namespace
}  // namespace platform::kernel
