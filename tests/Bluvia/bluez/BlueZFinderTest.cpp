// The low-energy finder over BlueZ on a private bus: a linked low-energy
// mouse is read (battery, maker, model, mouse flag) without a single Connect
// or Disconnect reaching it; advertisements, power changes, the purge on
// virtual time, and a bus without BlueZ or without an adapter.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Bluvia/Hid/IOKitController.h"
#include "Bluvia/LowEnergy/LowEnergyFinder.h"
#include "Bluvia/LowEnergy/LowEnergyPersistency.h"
#include "platform/bluetooth/BlueZCentral.h"
#include "platform/core/UserDefaults.h"
#include "tests/Bluvia/bluez/PrivateBlueZ.h"
#include "tests/support/SysfsDevices.h"
#include "tests/support/VirtualRunLoop.h"

namespace Bluvia {
namespace {

using platform::bluetooth::ManagerState;
using testing_support::pumpEventsUntil;

// Holds the one QCoreApplication of the whole run, because pumpEventsUntil drives everything
// through QCoreApplication::processEvents. googletest runs this SetUp before the first test and
// TearDown after the last, so the application outlives each finder and each bus made in a test.
class QtApplication : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  // QCoreApplication takes argc by reference and keeps using argv, so both have to live as long as
  // it does. As members, declared ahead of app_, they do.
  int argc_ = 1;
  char name_[16] = "test_bluez";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};
// googletest takes ownership of the environment and deletes it. The variable exists only so that
// the registration runs during static initialisation, before the tests start.
[[maybe_unused]] auto* const application = ::testing::AddGlobalTestEnvironment(new QtApplication);

// Keeps the states in the order they arrive, so states.back() is the latest one. It may be read
// only after a first state has been delivered.
struct Recorder : LowEnergyDelegate {
  int changes = 0;
  std::vector<ManagerState> states;
  void devicesDidChange() override { ++changes; }
  void centralStateDidChange(ManagerState state) override { states.push_back(state); }
};

const char* mouseAddress = "AA:BB:CC:DD:EE:01";

// The members are built in the order they are declared and destroyed in reverse: the bus comes
// first and goes last, and the folder exists before the defaults root that is given its path.
// Finders are locals of the tests, so they are gone before the bus.
class BlueZFinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bluez.ready()) << bluez.error();
    // The cache is reached through static calls and so outlasts a fixture. Clearing it both before
    // and after keeps values read in one test from showing up in the next.
    LowEnergyPersistency::resetCache();
    // The kernel's view of the mouse: a HID device whose unique id is its
    // address (in the kernel's lower case) with a mouse report descriptor.
    sys.addHid({"0005:1D50:6189.0001", "BLE Mouse", "aa:bb:cc:dd:ee:01", testing_support::hid_descriptors::mouse});
  }
  void TearDown() override { LowEnergyPersistency::resetCache(); }

  // Both sources of the finder are the test's own: the private bus by its address and the HID
  // devices from a temporary sysfs root. The delegate is set after construction, so the recorder
  // sees just what arrives from then on.
  std::unique_ptr<LowEnergyFinder> makeFinder() {
    auto finder = std::make_unique<LowEnergyFinder>(platform::bluetooth::makeBlueZCentral(bluez.address()),
                                                    std::make_shared<IOKitController>(sys.root().string()));
    finder->setDelegate(recorder);
    return finder;
  }
  // The adapter's state comes in through the event loop, so a new finder has to be given time.
  // False means the wait ran out, which is why callers assert on it.
  bool poweredOn(LowEnergyFinder& finder) {
    return pumpEventsUntil([&] { return finder.isPoweredOn(); });
  }
  // Method calls that reached the device, other than reading properties.
  std::vector<std::string> linkCalls(const std::string& address) {
    std::vector<std::string> calls;
    std::string out = bluez.scene({"calls", address});
    size_t start = 0;
    // Each name ends with a newline, which scene() adds to the last line too. "GetAll\nConnect\n"
    // gives "GetAll", which is passed over, then "Connect", which is kept; empty output gives an
    // empty list.
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string name = out.substr(start, end - start);
      if (name == "Connect" || name == "Disconnect" || name == "ConnectProfile" || name == "DisconnectProfile") {
        calls.push_back(name);
      }
    }
    return calls;
  }
  // Gives null while the device is not listed, so it can serve as the condition of a wait.
  LowEnergyDeviceRef find(LowEnergyFinder& finder, const std::string& serial) {
    for (const auto& device : finder.devices()) {
      if (device->serial() == serial) return device;
    }
    return nullptr;
  }

  testing_support::PrivateBlueZ bluez;
  testing_support::TempFolder folder;
  platform::ScopedDefaultsRoot root{folder.path()};
  testing_support::SysfsDevices sys;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(BlueZFinderTest, ReadsTheLinkedMouseAndNeverLinksOrUnlinksIt) {
  // Only the finder's ageing is meant to follow this clock. pumpEventsUntil measures real time
  // with QElapsedTimer, so advancing the clock does not use up its waits.
  testing_support::VirtualTimeEnvironment time;
  ASSERT_EQ(bluez.scene({"mouse", mouseAddress, "BLE Mouse", "87"}), "done\n");
  auto finder = makeFinder();
  ASSERT_TRUE(poweredOn(*finder));
  EXPECT_EQ(recorder->states.back(), ManagerState::poweredOn);

  finder->refresh();
  ASSERT_EQ(finder->devices().size(), 1u);
  auto mouse = finder->devices()[0];
  // The properties arrive separately, so the wait covers all that are compared below. The model is
  // awaited by value, not just by presence.
  ASSERT_TRUE(pumpEventsUntil([&] {
    return mouse->batteryLevel() && mouse->manufacturer() && mouse->firmwareRevision() && mouse->model() == "OL-M1";
  })) << "level "
      << int(mouse->batteryLevel().value_or(0));
  EXPECT_EQ(mouse->serial(), mouseAddress);
  EXPECT_EQ(mouse->batteryLevel(), 87);
  EXPECT_EQ(mouse->manufacturer(), "Ostravo Labs");
  EXPECT_EQ(mouse->name(), "OL-M1");
  EXPECT_EQ(mouse->firmwareRevision(), "1.4.2");
  EXPECT_TRUE(mouse->isConnected());
  EXPECT_TRUE(mouse->isMouse());
  EXPECT_EQ(mouse->image()->name(), "computermouse");

  // A new level is read on the next refresh.
  bluez.scene({"percentage", mouseAddress, "60"});
  time.clock().advance(2);
  // The refresh is inside the condition and is repeated on each pass, so it does not matter which
  // one first sees the 60.
  ASSERT_TRUE(pumpEventsUntil([&] {
    finder->refresh();
    return mouse->batteryLevel() == 60;
  }));

  // The purge runs on virtual time: not heard from for more than 5 s.
  time.clock().advance(5.5);
  // The mouse was last heard from before the jump, so its age is at least 5.5 s, past the limit,
  // without any real waiting.
  finder->removeStaleDevices();
  EXPECT_TRUE(finder->devices().empty());
  // Listed again by the next refresh, and read again.
  finder->refresh();
  ASSERT_EQ(finder->devices().size(), 1u);
  ASSERT_TRUE(pumpEventsUntil([&] { return finder->devices()[0]->batteryLevel() == 60; }));

  finder->disconnect(finder->devices()[0]);
  finder->refresh();
  finder->disconnectAll();
  // The condition never holds, so this runs the loop for the full 300 ms. A call still queued gets
  // time to reach the mock; without that, an empty list of calls would prove little. The second
  // wait does the same for destroying the finder.
  pumpEventsUntil([] { return false; }, 300);
  finder.reset();
  pumpEventsUntil([] { return false; }, 200);

  // Not once was the user's link touched.
  EXPECT_EQ(linkCalls(mouseAddress), std::vector<std::string>{});
}

TEST_F(BlueZFinderTest, AdvertisementWithACompanyIdentifierNamesTheMaker) {
  bluez.scene({"power", "on"});  // an adapter, powered
  auto finder = makeFinder();
  ASSERT_TRUE(poweredOn(*finder));
  // The scan is started first and given 200 ms to take effect, so that the advertisement is sent
  // while someone is listening.
  finder->manager().scanForPeripherals();
  pumpEventsUntil([] { return false; }, 200);
  ASSERT_EQ(bluez.scene({"advertise", "B0:00:00:00:00:01", "76"}), "done\n");
  ASSERT_TRUE(pumpEventsUntil([&] { return find(*finder, "B0:00:00:00:00:01") != nullptr; }));
  auto device = find(*finder, "B0:00:00:00:00:01");
  EXPECT_EQ(device->manufacturer(), "Apple Inc.");
  EXPECT_TRUE(device->isDiscovered());
  EXPECT_FALSE(device->isConnected());
  EXPECT_GE(recorder->changes, 1);
  finder->manager().stopScan();
  EXPECT_EQ(linkCalls("B0:00:00:00:00:01"), std::vector<std::string>{});
}

TEST_F(BlueZFinderTest, PoweringTheAdapterOffAndOn) {
  // The mouse scene brings a powered adapter with it, so no separate "power on" is needed here.
  bluez.scene({"mouse", mouseAddress, "BLE Mouse", "50"});
  auto finder = makeFinder();
  ASSERT_TRUE(poweredOn(*finder));
  bluez.scene({"power", "off"});
  ASSERT_TRUE(pumpEventsUntil([&] { return recorder->states.back() == ManagerState::poweredOff; }));
  EXPECT_FALSE(finder->isPoweredOn());
  // The mouse is still in the mock, but a refresh must list nothing while the adapter is off. It
  // comes back below without being added again.
  finder->refresh();
  EXPECT_TRUE(finder->devices().empty());
  bluez.scene({"power", "on"});
  ASSERT_TRUE(pumpEventsUntil([&] { return recorder->states.back() == ManagerState::poweredOn; }));
  finder->refresh();
  EXPECT_EQ(finder->devices().size(), 1u);
  EXPECT_EQ(linkCalls(mouseAddress), std::vector<std::string>{});
}

TEST(BlueZStateTest, NoBlueZIsUnknownAndNoAdapterUnsupported) {
  {
    testing_support::PrivateBlueZ busOnly(false);
    ASSERT_TRUE(busOnly.ready()) << busOnly.error();
    auto central = platform::bluetooth::makeBlueZCentral(busOnly.address());
    // No change of state is expected, so there is nothing to wait for; the loop simply runs 300 ms
    // to give a wrong state the chance to appear.
    pumpEventsUntil([] { return false; }, 300);
    EXPECT_EQ(central->state(), ManagerState::unknown);
    EXPECT_TRUE(central->retrieveConnectedPeripherals({platform::bluetooth::Uuid::fromShort(0x180F)}).empty());
  }
  testing_support::PrivateBlueZ bluez;
  ASSERT_TRUE(bluez.ready()) << bluez.error();
  auto central = platform::bluetooth::makeBlueZCentral(bluez.address());
  // The same central goes on to poweredOn below, so it has to notice an adapter that is added
  // later, not just look once at the start.
  ASSERT_TRUE(pumpEventsUntil([&] { return central->state() == ManagerState::unsupported; }));
  bluez.scene({"power", "on"});  // adds the adapter
  ASSERT_TRUE(pumpEventsUntil([&] { return central->state() == ManagerState::poweredOn; }));
}

}  // namespace
}  // namespace Bluvia
