// The low-energy finder and device on an in-process central and virtual time.
#include <gtest/gtest.h>

#include "Baselith/Foundation/PropertyListCoding.h"
#include "Bluvia/LowEnergy/GattIdentifiers.h"
#include "Bluvia/LowEnergy/LowEnergyFinder.h"
#include "Bluvia/LowEnergy/LowEnergyPersistency.h"
#include "platform/core/Locale.h"
#include "platform/core/UserDefaults.h"
#include "tests/Bluvia/FakeCentral.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualRunLoop.h"

namespace Bluvia {
namespace {

using namespace Bluvia::testing;

// Tests set changes back to 0 before the step they measure, because connecting and purging notify
// too.
struct CountingDelegate : LowEnergyDelegate {
  int changes = 0;
  std::vector<ManagerState> states;
  void devicesDidChange() override { ++changes; }
  void centralStateDidChange(ManagerState state) override { states.push_back(state); }
};

// Answers only for the exact identifiers in entries. It never knows a manufacturer, so a maker
// seen in these tests comes from a characteristic or an advertisement.
struct FakeRegistry : IIOKitController {
  std::map<std::string, DeviceProperties> entries;
  std::optional<std::string> lookupManufacturer(const std::string&) override { return std::nullopt; }
  std::optional<DeviceProperties> lookupDeviceProperties(const std::string& id) override {
    auto it = entries.find(id);
    return it == entries.end() ? std::nullopt : std::optional<DeviceProperties>(it->second);
  }
};

class FinderTest : public ::testing::Test {
 protected:
  FinderTest() {
    LowEnergyPersistency::resetCache();
    // Usage 2 on page 1 is a mouse in the HID usage tables; a peripheral with this address is
    // therefore recognised as a mouse.
    registry->entries["AA:00:00:00:00:01"] = DeviceProperties{2, 1, "-"};
    finder.setDelegate(delegate);
  }
  ~FinderTest() override { LowEnergyPersistency::resetCache(); }

  // Puts the peripheral among those the central reports as linked to the system. Its own state is
  // still disconnected, which is why the finder asks for a connection after retrieving it.
  std::shared_ptr<FakePeripheral> linked(const std::string& id, std::optional<std::string> name = "Mouse") {
    auto p = std::make_shared<FakePeripheral>(id, std::move(name));
    central->linked.push_back(p);
    return p;
  }
  // The central reports the connection.
  void connected(const std::shared_ptr<FakePeripheral>& p) {
    // The state is set before the report, so whatever the finder does in the callback already sees
    // a connected peripheral.
    p->state_ = PeripheralState::connected;
    finder.centralManagerDidConnect(*central, p);
  }
  std::shared_ptr<FakeService> service(const Uuid& uuid,
                                       std::vector<std::pair<Uuid, std::vector<std::uint8_t>>> values = {}) {
    auto s = std::make_shared<FakeService>(uuid);
    std::vector<CharacteristicRef> list;
    for (auto& [u, v] : values) list.push_back(std::make_shared<FakeCharacteristic>(u, v));
    // Without values this is an empty list, not nullopt: the service counts as discovered and has
    // no characteristics.
    s->characteristics_ = list;
    return s;
  }
  void value(const std::shared_ptr<FakePeripheral>& p, const Uuid& uuid,
             std::optional<std::vector<std::uint8_t>> bytes) {
    // A new characteristic is made for each report, so the finder has to recognise the value by
    // its UUID and not by the object it asked to read.
    finder.peripheralDidUpdateValue(p, std::make_shared<FakeCharacteristic>(uuid, std::move(bytes)));
  }
  static std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

  // Comes before the finder because the throttle window is counted from the finder's creation,
  // which must already happen on the virtual clock.
  testing_support::VirtualTimeEnvironment time;
  testing_support::TempFolder folder;
  platform::ScopedDefaultsRoot root{folder.path()};
  // The tests compare displayed texts such as "Unknown" and "Pointing Device", which depend on the
  // locale.
  platform::ScopedLocale english{"en_US"};
  std::shared_ptr<FakeCentral> central = std::make_shared<FakeCentral>();
  std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>();
  LowEnergyFinder finder{central, registry};
  std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
};

TEST_F(FinderTest, ReadsALinkedMouse) {
  auto mouse = linked("AA:00:00:00:00:01");
  auto nameless = linked("AA:00:00:00:00:02", std::nullopt);
  finder.retrieveConnectedDevices();
  ASSERT_EQ(finder.devices().size(), 2u);
  // A linked peripheral without a name gets this placeholder; one found by its advertisement keeps
  // an empty name instead.
  EXPECT_EQ(finder.devices()[1]->name(), "Unknown");
  EXPECT_EQ(finder.devices()[1]->model(), "Unknown");
  EXPECT_EQ(central->connects, (std::vector<std::string>{"AA:00:00:00:00:01", "AA:00:00:00:00:02"}));
  // Retrieval lists devices and asks for connections without notifying the delegate.
  EXPECT_EQ(delegate->changes, 0);
  finder.retrieveConnectedDevices();  // nothing new
  EXPECT_EQ(central->connects.size(), 2u);

  connected(mouse);
  auto device = finder.devices()[0];
  EXPECT_TRUE(device->isConnected());
  EXPECT_TRUE(device->isMouse());
  EXPECT_FALSE(device->isKeyboard());
  EXPECT_EQ(device->image()->name(), "computermouse");
  EXPECT_EQ(device->typeName(), "Pointing Device");
  EXPECT_EQ(mouse->serviceRequests, 1);
  // The reported mouse has left the set; the nameless peripheral is still waiting for its answer.
  EXPECT_EQ(finder.connectingPeripherals().size(), 1u);
  EXPECT_EQ(delegate->changes, 1);

  // Services with the Battery service: characteristics of every service.
  mouse->services_ = std::vector<ServiceRef>{service(deviceInformationServiceUUID()), service(batteryServiceUUID()),
                                             service(platform::bluetooth::Uuid::fromShort(0x1812))};
  // The Battery service only decides whether the device is kept. Once it is found, the other
  // services are explored as well, in the order of the list.
  finder.peripheralDidDiscoverServices(mouse);
  EXPECT_EQ(mouse->characteristicRequests, (std::vector<std::string>{"180A", "180F", "1812"}));
  finder.peripheralDidDiscoverCharacteristics(
      mouse, service(batteryServiceUUID(), {{batteryLevelUUID(), {57}}, {modelNumberUUID(), {}}}));
  EXPECT_EQ(mouse->reads, (std::vector<std::string>{"2A19", "2A24"}));

  // Battery levels; an empty value leaves the level as it was.
  const std::pair<std::vector<std::uint8_t>, int> levels[] = {{{0}, 0},     {{57}, 57},      {{100}, 100},
                                                              {{101}, 100}, {{255, 3}, 100}, {{}, 100}};
  // The rows build on each other, since one device carries its level from row to row. Numbers
  // above 100 are capped, so 101 gives 100, and the last row's 100 is the level {255, 3} left
  // behind.
  for (const auto& [bytes, level] : levels) {
    value(mouse, batteryLevelUUID(), bytes);
    EXPECT_EQ(device->batteryLevel(), level);
  }
  value(mouse, batteryLevelUUID(), std::nullopt);  // no value: nothing
  EXPECT_EQ(device->batteryLevel(), 100);

  // Texts: a known model number names the mobile device; invalid UTF-8.
  value(mouse, manufacturerNameUUID(), text("Logitech"));
  value(mouse, firmwareRevisionUUID(), text("RBM 1.2"));
  value(mouse, serialNumberUUID(), std::vector<std::uint8_t>{0xFF, 0xFE});
  EXPECT_EQ(device->manufacturer(), "Logitech");
  // 0xFF cannot occur in UTF-8, so the text is dropped and the serial number stays unset.
  EXPECT_FALSE(device->serialNumber());
  EXPECT_EQ(device->properties(), (std::map<PropertyKey, std::string>{{PropertyKey::firmware, "RBM 1.2"}}));
  value(mouse, modelNumberUUID(), text("MX Master 3"));
  // A model number that is not in the table of mobile devices becomes the name itself, and
  // internalName stays empty.
  EXPECT_EQ(device->name(), "MX Master 3");
  EXPECT_EQ(device->image()->name(), "cursorarrow");  // a Logitech mouse word
  EXPECT_FALSE(device->internalName());
  value(mouse, modelNumberUUID(), std::vector<std::uint8_t>{0xC3});
  // 0xC3 opens a two-byte sequence that never ends; the undecodable text leaves the earlier name
  // alone.
  EXPECT_EQ(device->name(), "MX Master 3");
  value(mouse, modelNumberUUID(), text("Watch6,1"));
  // For a known model number the raw text moves to internalName and the product's name takes its
  // place.
  EXPECT_EQ(device->internalName(), "Watch6,1");
  EXPECT_EQ(device->name(), "Apple Watch Series 6 40mm case (GPS)");
  EXPECT_EQ(device->image()->name(), "applewatch");  // the mobile kind comes first for the image
  EXPECT_EQ(device->typeName(), "Pointing Device");  // the HID kind first for the name
}

TEST_F(FinderTest, ThrottleAndPurgeOnTheMonotonicClock) {
  auto mouse = linked("AA:00:00:00:00:01");
  finder.retrieveConnectedDevices();
  connected(mouse);
  // The connection report has already notified, without waiting for the throttle window.
  delegate->changes = 0;
  value(mouse, batteryLevelUUID(), std::vector<std::uint8_t>{50});
  EXPECT_EQ(delegate->changes, 0);  // within 1.0 s of the finder's creation
  time.clock().advance(1.0);
  value(mouse, batteryLevelUUID(), std::vector<std::uint8_t>{50});
  EXPECT_EQ(delegate->changes, 0);  // exactly 1.0 s: nothing
  // Now 1.5 s after creation. The suppressed update at 1.0 s must not have restarted the window,
  // or only 0.5 s would have passed and the next value would stay silent.
  time.clock().advance(0.5);
  value(mouse, batteryLevelUUID(), std::vector<std::uint8_t>{50});
  EXPECT_EQ(delegate->changes, 1);
  value(mouse, batteryLevelUUID(), std::vector<std::uint8_t>{50});
  EXPECT_EQ(delegate->changes, 1);  // a new window started
  // The wall clock jumping back does not stop ageing.
  time.clock().setWall(0);
  // The last value arrived at 1.5 s and renewed the device even though its notification was
  // suppressed, so the age is counted from there.
  time.clock().advance(5.0);
  finder.removeStaleDevices();
  EXPECT_EQ(finder.devices().size(), 1u);  // exactly 5.0 s old: kept
  EXPECT_EQ(delegate->changes, 2);         // every purge notifies
  time.clock().advance(0.000001);
  // The order inside refresh matters: with the purge first, the retrieval after it would list the
  // still linked mouse again. Finding it listed also must not renew its age.
  finder.refresh();  // retrieval finds it listed, the purge drops it
  EXPECT_TRUE(finder.devices().empty());
  // Only a microsecond after the previous notification, so the one-second throttle does not hold
  // back a purge.
  EXPECT_EQ(delegate->changes, 3);
}

TEST_F(FinderTest, ADevicePurgedWhileConnectingLeavesNothingBehind) {
  auto mouse = linked("AA:00:00:00:00:01");
  finder.retrieveConnectedDevices();
  ASSERT_EQ(finder.connectingPeripherals().size(), 1u);
  // No value ever came, so the age runs from the moment the device was listed; 6 s is past the
  // limit of 5.
  time.clock().advance(6);
  finder.removeStaleDevices();
  EXPECT_TRUE(finder.devices().empty());
  // The purge has to clear the pending request along with the device and cancel it at the central;
  // otherwise the identifier would stay in the connecting set.
  EXPECT_TRUE(finder.connectingPeripherals().empty());
  EXPECT_EQ(central->cancels, (std::vector<std::string>{"AA:00:00:00:00:01"}));
  // A late connection report finds no device and leaves nothing either.
  connected(mouse);
  EXPECT_TRUE(finder.connectingPeripherals().empty());
  // The next retrieval lists it and asks again.
  mouse->state_ = PeripheralState::disconnected;
  finder.retrieveConnectedDevices();
  EXPECT_EQ(finder.devices().size(), 1u);
  // A purged request is not counted as a failure, so the same peripheral may be asked for a second
  // time.
  EXPECT_EQ(central->connects.size(), 2u);
}

TEST_F(FinderTest, PeripheralsWithoutBatteryServiceAreRememberedAndSkipped) {
  auto info = linked("AA:00:00:00:00:03", "Speaker");
  finder.retrieveConnectedDevices();
  connected(info);
  delegate->changes = 0;
  info->services_ = std::vector<ServiceRef>{service(deviceInformationServiceUUID())};
  finder.peripheralDidDiscoverServices(info);
  EXPECT_TRUE(finder.devices().empty());
  EXPECT_EQ(central->cancels, (std::vector<std::string>{"AA:00:00:00:00:03"}));
  // Unlike a purge or a disconnection, this removal is silent.
  EXPECT_EQ(delegate->changes, 0);
  EXPECT_EQ(LowEnergyPersistency::noBatteryServiceDevices(), (std::vector<std::string>{"AA:00:00:00:00:03"}));
  // Later refreshes neither list nor connect it again.
  info->state_ = PeripheralState::disconnected;
  // The speaker is still in the central's linked list, so only the remembered identifier keeps it
  // from being listed again.
  finder.refresh();
  EXPECT_TRUE(finder.devices().empty());
  EXPECT_EQ(central->connects.size(), 1u);
  // An empty list rejects too (once in the list); an absent list does nothing.
  auto other = linked("AA:00:00:00:00:04");
  finder.retrieveConnectedDevices();
  // services_ is still nullopt here. That says nothing about a missing Battery service, so the
  // device stays and is not remembered as rejected.
  finder.peripheralDidDiscoverServices(other);
  EXPECT_EQ(finder.devices().size(), 1u);
  other->services_ = std::vector<ServiceRef>{};
  finder.peripheralDidDiscoverServices(other);
  finder.peripheralDidDiscoverServices(other);
  // One entry for the speaker and one for this peripheral: the repeated report adds no duplicate.
  // Reading with load checks the stored list and not the cache.
  EXPECT_EQ(LowEnergyPersistency::load("NoBatteryServiceDevices").size(), 2u);
}

TEST_F(FinderTest, DisconnectionsAndFailures) {
  auto a = linked("AA:00:00:00:00:01"), b = linked("AA:00:00:00:00:05"), c = linked("AA:00:00:00:00:06");
  finder.retrieveConnectedDevices();
  finder.centralManagerDidFailToConnect(*central, c);
  EXPECT_EQ(finder.failedDevices().count("AA:00:00:00:00:06"), 1u);
  // A failure marks the identifier but leaves the device in the list.
  EXPECT_EQ(finder.devices().size(), 3u);
  finder.connect(finder.devices()[2]);  // failed before: refused
  // Three requests came from the retrieval; the refused one did not reach the central.
  EXPECT_EQ(central->connects.size(), 3u);

  finder.disconnectAll();
  // One notification for each of the three devices, not one for the whole call.
  EXPECT_EQ(delegate->changes, 3);
  EXPECT_TRUE(finder.devices().empty());
  EXPECT_TRUE(finder.connectingPeripherals().empty());
  EXPECT_TRUE(finder.failedDevices().empty());
  finder.retrieveConnectedDevices();
  // 3 + 3 = 6: the failed peripheral is asked again too, because disconnectAll also emptied the
  // set of failures.
  EXPECT_EQ(central->connects.size(), 6u);  // asked again after disconnectAll

  // A disconnection report notifies even without a device; of two devices
  // with one serial only the first goes.
  delegate->changes = 0;
  finder.centralManagerDidDisconnect(*central, std::make_shared<FakePeripheral>("FF:FF:FF:FF:FF:FF", "x"));
  EXPECT_EQ(delegate->changes, 1);
  // Made from the same peripheral and so with the same serial, but a separate object.
  auto twin = std::make_shared<LowEnergyDevice>(a);
  auto devices = finder.devices();
  devices.push_back(twin);
  finder.setDevices(devices);
  finder.centralManagerDidDisconnect(*central, a);
  // Of a, b, c and the twin only a is gone; the first match in list order is removed.
  EXPECT_EQ(finder.devices().size(), 3u);
  EXPECT_EQ(finder.devices().back(), twin);
  // disconnect(device) takes every device of its peripheral.
  finder.disconnect(twin);
  // Only b and c are left. Unlike the disconnection report, this call does not stop at the first
  // match.
  EXPECT_EQ(finder.devices().size(), 2u);
}

TEST_F(FinderTest, StateAndPower) {
  linked("AA:00:00:00:00:01");
  central->state_ = ManagerState::poweredOff;
  // The answer is read from the central at the moment of the call; the state callback has not been
  // delivered yet.
  EXPECT_FALSE(finder.isPoweredOn());
  finder.centralManagerDidUpdateState(*central);
  EXPECT_EQ(delegate->states, (std::vector<ManagerState>{ManagerState::poweredOff}));
  finder.refresh();
  // With the radio off, refresh skips the retrieval, so the linked peripheral is not listed.
  EXPECT_TRUE(finder.devices().empty());
  EXPECT_EQ(delegate->changes, 1);  // the purge still ran
  central->state_ = ManagerState::poweredOn;
  EXPECT_TRUE(finder.isPoweredOn());
}

TEST_F(FinderTest, Advertisements) {
  auto advertised = [&](const std::string& id, std::optional<std::string> name, std::optional<std::int64_t> connectable,
                        std::optional<std::vector<std::uint8_t>> data) {
    auto p = std::make_shared<FakePeripheral>(id, std::move(name));
    finder.centralManagerDidDiscover(*central, p, {connectable, std::move(data)}, -60);
    return p;
  };
  advertised("B0:00:00:00:00:01", "Ignored", 0, std::nullopt);
  advertised("B0:00:00:00:00:02", "Ignored", std::nullopt, std::nullopt);
  // A missing connectable flag counts the same as 0: the advertisement is ignored, even with a
  // name.
  EXPECT_TRUE(finder.devices().empty());
  advertised("B0:00:00:00:00:03", std::nullopt, 1, std::vector<std::uint8_t>{0x4C, 0x00, 0x10});
  ASSERT_EQ(finder.devices().size(), 1u);
  // The first two bytes are the company identifier, low byte first: 0x4C, 0x00 gives 0x004C = 76.
  // The maker is what gets this nameless peripheral listed.
  EXPECT_EQ(finder.devices()[0]->manufacturer(), "Apple Inc.");
  EXPECT_EQ(finder.devices()[0]->name(), "");
  EXPECT_TRUE(finder.devices()[0]->isDiscovered());
  EXPECT_EQ(delegate->changes, 1);
  advertised("B0:00:00:00:00:04", std::nullopt, 1, std::vector<std::uint8_t>{0x4C});  // one byte: no maker
  advertised("B0:00:00:00:00:05", std::nullopt, 1, std::vector<std::uint8_t>{0x01, 0x02});
  // Neither has a name or a recognised maker (the second reads as 0x0201 = 513), so both are left
  // out and the delegate is not called.
  EXPECT_EQ(finder.devices().size(), 1u);
  EXPECT_EQ(delegate->changes, 1);
  // A monitored peripheral is connected as soon as it is seen.
  LowEnergyPersistency::addMonitoredDevice("B0:00:00:00:00:06");
  advertised("B0:00:00:00:00:06", "Keys", 1, std::nullopt);
  // The name alone is enough to be listed, without manufacturer data. The device advertised
  // earlier was not monitored and caused no request.
  EXPECT_EQ(central->connects, (std::vector<std::string>{"B0:00:00:00:00:06"}));
  // A known device is renewed; a rejected or linked one ignored.
  LowEnergyPersistency::addNoBatteryServiceDevice("B0:00:00:00:00:07");
  advertised("B0:00:00:00:00:07", "Rejected", 1, std::nullopt);
  auto busy = std::make_shared<FakePeripheral>("B0:00:00:00:00:08", "Busy");
  busy->state_ = PeripheralState::connected;
  finder.centralManagerDidDiscover(*central, busy, {1, std::nullopt}, -50);
  // The two are the nameless one with a known maker and the monitored one; the rejected and the
  // connected peripheral added nothing.
  EXPECT_EQ(finder.devices().size(), 2u);
}

TEST(LowEnergyDeviceTest, ImagesAndDecoding) {
  platform::ScopedLocale english("en_US");
  auto peripheral = std::make_shared<FakePeripheral>("AA", "MX Keys");
  LowEnergyDevice device(peripheral);
  device.setManufacturer("Logitech Inc.");
  // Neither kind flag is set, so the image is chosen from the words of the name, given a Logitech
  // maker.
  EXPECT_EQ(device.image()->name(), "keyboard");
  device.setName("ERGO K860");
  EXPECT_EQ(device.image()->name(), "cursorarrow");  // the first word decides
  device.setName("mx master 3");
  // The words are matched with their letter case, so this name falls through to the general image.
  EXPECT_EQ(device.image()->name(), "dot.radiowaves.right");
  device.setManufacturer("logitech");
  device.setName("MX Master 3");
  // The maker's spelling counts as well: with a lower-case "logitech" the name is not examined,
  // although it is written correctly now.
  EXPECT_EQ(device.image()->name(), "dot.radiowaves.right");
  device.setIsKeyboard(true);
  // The flag comes before the name, which on its own gave the general image just above.
  EXPECT_EQ(device.image()->name(), "keyboard");
  EXPECT_EQ(device.typeName(), "Keyboard");
  EXPECT_TRUE(device.properties().empty());

  auto encoded = Baselith::PropertyListEncoder{}.encode(device);
  auto decoded = Baselith::PropertyListDecoder{}.decode<LowEnergyDevice>(encoded);
  // A live peripheral cannot be stored, so a decoded device has none and cannot stand for a
  // connection; its serial, once the peripheral's identifier, survives.
  EXPECT_FALSE(decoded.peripheral());
  EXPECT_EQ(decoded.lastUpdate(), 0);
  EXPECT_EQ(decoded.serial(), "AA");
  EXPECT_EQ(decoded.name(), "MX Master 3");
  // Encoding must not depend on the peripheral: the decoded device lacks it and still gives the
  // same output.
  EXPECT_EQ(Baselith::PropertyListEncoder{}.encode(decoded), encoded);
}

}  // namespace
}  // namespace Bluvia
