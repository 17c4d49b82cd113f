// The persisted peripheral lists, the GATT identifiers, property keys and
// identity objects.
#include <gtest/gtest.h>

#include "Bluvia/LowEnergy/GattIdentifiers.h"
#include "Bluvia/LowEnergy/LowEnergyPersistency.h"
#include "Bluvia/LowEnergy/PropertyKey.h"
#include "Bluvia/Model/UUID.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/TempFolder.h"

namespace Bluvia {
namespace {

using Lists = std::vector<std::string>;

class PersistencyTest : public ::testing::Test {
 protected:
  // The cache is static and would carry one test's lists into the next. The members are
  // constructed before this body runs, so the temporary defaults root is already in place.
  PersistencyTest() { LowEnergyPersistency::resetCache(); }
  ~PersistencyTest() override { LowEnergyPersistency::resetCache(); }
  std::shared_ptr<platform::UserDefaults> defaults() { return platform::UserDefaults::standard(); }
  testing_support::TempFolder folder_;
  // Has to follow folder_, whose path it takes; being destroyed in reverse order, it also goes
  // before the folder does.
  platform::ScopedDefaultsRoot root_{folder_.path()};
};

TEST_F(PersistencyTest, StoredValuesThatAreNotTextArraysLoadEmpty) {
  EXPECT_EQ(LowEnergyPersistency::load("MonitoredDevicesKey"), Lists{});
  defaults()->set("A", "single text");
  defaults()->set("B", platform::PlistArray{platform::PlistValue("X"), platform::PlistValue(3)});
  defaults()->set("C", platform::PlistArray{platform::PlistValue("X"), platform::PlistValue("Y")});
  EXPECT_EQ(LowEnergyPersistency::load("A"), Lists{});
  // One element that is not text rejects the whole array; the "X" beside the number is not kept.
  EXPECT_EQ(LowEnergyPersistency::load("B"), Lists{});
  EXPECT_EQ(LowEnergyPersistency::load("C"), (Lists{"X", "Y"}));
}

TEST_F(PersistencyTest, AddStartsFromTheStoredListAndReplacesTheCache) {
  EXPECT_EQ(LowEnergyPersistency::noBatteryServiceDevices(), Lists{});  // cached now
  // Another process writes the list; the cache does not see it yet.
  defaults()->set("NoBatteryServiceDevices", platform::PlistArray{platform::PlistValue("A")});
  EXPECT_EQ(LowEnergyPersistency::noBatteryServiceDevices(), Lists{});
  LowEnergyPersistency::addNoBatteryServiceDevice("B");
  LowEnergyPersistency::addNoBatteryServiceDevice("B");
  // Adding reads the stored list again, which brings in the other process's "A", and the second
  // "B" is not appended twice. Had it started from the cached empty list, "A" would have been
  // overwritten.
  EXPECT_EQ(LowEnergyPersistency::noBatteryServiceDevices(), (Lists{"A", "B"}));
  EXPECT_EQ(LowEnergyPersistency::load("NoBatteryServiceDevices"), (Lists{"A", "B"}));
}

TEST_F(PersistencyTest, MonitoredList) {
  EXPECT_FALSE(LowEnergyPersistency::isMonitored(std::nullopt));
  EXPECT_FALSE(LowEnergyPersistency::isMonitored(std::string("X")));
  LowEnergyPersistency::addMonitoredDevice("X");
  EXPECT_TRUE(LowEnergyPersistency::isMonitored(std::string("X")));
  // Identifiers are compared exactly, letter case included.
  EXPECT_FALSE(LowEnergyPersistency::isMonitored(std::string("x")));
  LowEnergyPersistency::setMonitoredDevices({"X", "Y", "X", "Z", "X"});
  LowEnergyPersistency::removeMonitoredDevice("X");
  // A single removal takes out each "X" of the list, not just the first, and keeps the order of
  // the rest.
  EXPECT_EQ(LowEnergyPersistency::monitoredDevices(), (Lists{"Y", "Z"}));
  LowEnergyPersistency::removeMonitoredDevice("absent");
  EXPECT_EQ(LowEnergyPersistency::load("MonitoredDevicesKey"), (Lists{"Y", "Z"}));
  // A fresh process (cache forgotten) reads what was stored.
  LowEnergyPersistency::resetCache();
  EXPECT_EQ(LowEnergyPersistency::monitoredDevices(), (Lists{"Y", "Z"}));
}

TEST(GattIdentifiersTest, AssignedNumbers) {
  EXPECT_EQ(batteryServiceUUID().uuidString(), "180F");
  EXPECT_EQ(batteryServiceUUID().canonicalString(), "0000180f-0000-1000-8000-00805f9b34fb");
  // A 16-bit identifier is shorthand for a full one on the Bluetooth base UUID, so both spellings
  // have to compare equal.
  EXPECT_EQ(batteryServiceUUID(), platform::bluetooth::Uuid::fromString("0000180F-0000-1000-8000-00805F9B34FB"));
  // The same object is returned on each call. The table below holds references, which would dangle
  // if the accessors returned temporaries.
  EXPECT_EQ(&batteryServiceUUID(), &batteryServiceUUID());
  const std::pair<const platform::bluetooth::Uuid&, const char*> table[] = {
      {deviceInformationServiceUUID(), "180A"},
      {batteryLevelUUID(), "2A19"},
      {modelNumberUUID(), "2A24"},
      {serialNumberUUID(), "2A25"},
      {firmwareRevisionUUID(), "2A26"},
      {hardwareRevisionUUID(), "2A27"},
      {softwareRevisionUUID(), "2A28"},
      {manufacturerNameUUID(), "2A29"},
  };
  for (const auto& [uuid, text] : table) EXPECT_EQ(uuid.uuidString(), text);
  // Three hex digits are neither the short nor the full form; the next text has the right length
  // but ends in "g", which is no hex digit.
  EXPECT_FALSE(platform::bluetooth::Uuid::parse("180"));
  EXPECT_FALSE(platform::bluetooth::Uuid::parse("0000180f-0000-1000-8000-00805f9b34fg"));
  auto custom = platform::bluetooth::Uuid::parse("6e400001-b5a3-f393-e0a9-e50e24dcca9e");
  ASSERT_TRUE(custom);
  // Not on the Bluetooth base, so there is no short form and the text is the full one, in upper
  // case.
  EXPECT_EQ(custom->uuidString(), "6E400001-B5A3-F393-E0A9-E50E24DCCA9E");
}

TEST(PropertyKeyTest, RawValues) {
  EXPECT_EQ(propertyKeyFromRawValue("firmware"), PropertyKey::firmware);
  EXPECT_EQ(propertyKeyFromRawValue("Firmware"), std::nullopt);
  // The raw value is the short word alone; a longer name of the same property is not accepted.
  EXPECT_EQ(propertyKeyFromRawValue("firmwareRevision"), std::nullopt);
  EXPECT_EQ(rawValue(PropertyKey::bluetoothSerial), "bluetoothSerial");
}

TEST(IdentityTest, EveryUUIDIsItsOwn) {
  auto a = UUID::make(), b = UUID::make();
  // Both objects are still alive here, so their addresses cannot coincide; identity is the
  // pointer, not a content.
  EXPECT_NE(a.get(), b.get());
}

}  // namespace
}  // namespace Bluvia
