/*
 * Drives a NetworkController by hand against a scripted network and checks what it publishes.
 * Tests alter counters, flags, routes or addresses in the shared `source`, call update() with the
 * elapsed seconds, then read the store, the adapters and the recorded delegate calls. An adapter's
 * first reading only sets a baseline; a later one publishes the byte difference divided by the
 * seconds since the reading before, hence the opening update(0). One test hands the controller to
 * a container instead, whose ticks on virtual time then do the updating.
 */
#include <gtest/gtest.h>

#include "Baselith/DataProvider/DataProviderContainer.h"
#include "Baselith/DataProvider/StringIdentifier.h"
#include "Baselith/Foundation/DiskUtilities.h"
#include "Sondex/Network/NetworkController.h"
#include "tests/support/ScriptedNetworkSource.h"
#include "tests/support/VirtualRunLoop.h"

using namespace Sondex;
using platform::kernel::InterfaceKind;
using platform::kernel::WirelessDetails;
using testing_support::ScriptedNetworkSource;

namespace {

// Keeps the adapters in the order they were reported, null included, so that tests can check the
// number of calls as well as the identity of each adapter.
class RecordingDelegate : public NetworkDelegate {
 public:
  void adapterChanged(const NetworkAdapterRef& adapter) override { calls.push_back(adapter); }
  std::vector<NetworkAdapterRef> calls;
};

class NetworkControllerTest : public ::testing::Test {
 protected:
  // Leaves en0 and en1 as the interfaces that discovery should find: lo is up but a loopback, and
  // en2 has no IFF_UP flag. The default route starts on en0, which makes it the current interface.
  void SetUp() override {
    source->add("lo", InterfaceKind::Loopback, IFF_UP | IFF_LOOPBACK);
    source->add("en0");
    source->add("en1", InterfaceKind::Wireless);
    source->add("en2", InterfaceKind::Ethernet, 0);  // down
    source->route("en0");
  }

  // The controller holds its delegate weakly, so the fixture's own pointer is what keeps the
  // recorder alive. It is attached after construction and records nothing from before that.
  std::unique_ptr<NetworkController> makeController(AdapterMode mode = AdapterMode::all) {
    auto controller = std::make_unique<NetworkController>(source, mode);
    controller->setDelegate(delegate);
    return controller;
  }

  // Reads the unscaled number behind a key. Where a test must tell a published zero from no value
  // at all, it asks the store's rawValue() instead.
  std::uint64_t raw(const NetworkController& controller, const char* key) {
    return controller.store().valueAs<std::uint64_t>(key);
  }

  testing_support::VirtualTimeEnvironment environment;
  std::shared_ptr<ScriptedNetworkSource> source = std::make_shared<ScriptedNetworkSource>();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// Keeps the order of the adapters, so comparing the result with a list checks their order too.
std::vector<std::string> identifiers(const std::vector<NetworkAdapterRef>& adapters) {
  std::vector<std::string> out;
  for (const auto& adapter : adapters) out.push_back(adapter->identifier());
  return out;
}

}  // namespace

TEST_F(NetworkControllerTest, RegistersTheTwoRatesEmpty) {
  auto controller = makeController();
  for (const char* key : {Network::uploadSpeed, Network::downloadSpeed}) {
    auto identifier = controller->store().typedIdentifier<Baselith::StringIdentifier>(key);
    ASSERT_TRUE(identifier) << key;
    EXPECT_EQ(identifier->string(), "");
    // Before the first update there is no raw value at all, which differs from the zero that a
    // baseline publishes.
    EXPECT_FALSE(identifier->rawValue());
    EXPECT_TRUE(identifier->icon());
    EXPECT_FALSE(identifier->name().empty());
  }
  EXPECT_EQ(controller->store().identifier(Network::uploadSpeed)->name(), "Upload");
  EXPECT_EQ(source->samples, 0);  // building asks the network nothing
}

TEST_F(NetworkControllerTest, FirstUpdateIsABaselineAndTheNextPublishesRates) {
  // transfer() adds to the interface's running counters, download first and upload second. These
  // 70,000 bytes predate the controller and must not turn up as a rate.
  source->transfer("en0", 70'000, 9'000);
  auto controller = makeController();
  controller->update(0);

  EXPECT_EQ(identifiers(controller->adapters()), (std::vector<std::string>{"en0", "en1"}));
  ASSERT_TRUE(controller->adapter());
  EXPECT_EQ(controller->adapter()->identifier(), "en0");
  EXPECT_EQ(controller->currentIdentifier(), "en0");
  ASSERT_EQ(delegate->calls.size(), 1u);
  EXPECT_EQ(delegate->calls[0], controller->adapter());
  EXPECT_EQ(controller->adapter()->oldDownload(), 70'000u);
  EXPECT_EQ(controller->stringValue(Network::downloadSpeed), Baselith::DiskUtilities::speedString(0, false));
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 0u);
  // The baseline publishes a real zero, so the key has a raw value from here on.
  EXPECT_TRUE(controller->store().rawValue(Network::uploadSpeed));

  source->transfer("en0", 3000, 600);
  // 3000 bytes down over 2 seconds give 1500 per second, and 600 up give 300.
  controller->update(2.0);
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 1500u);
  EXPECT_EQ(raw(*controller, Network::uploadSpeed), 300u);
  EXPECT_EQ(controller->stringValue(Network::downloadSpeed), Baselith::DiskUtilities::speedString(1500, false));
  // The bytes of the update itself, for the traffic totals.
  EXPECT_EQ(controller->adapter()->downloadBytesDelta(), 3000u);
  EXPECT_EQ(controller->adapter()->uploadBytesDelta(), 600u);
  // The current adapter is still en0, so the second update does not call the delegate again.
  EXPECT_EQ(delegate->calls.size(), 1u);

  // A one-off refresh publishes the bytes since the last update, unscaled.
  source->transfer("en0", 800, 0);
  controller->refresh();
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 800u);
}

TEST_F(NetworkControllerTest, EveryKnownAdapterIsMeasuredNotOnlyTheCurrentOne) {
  auto controller = makeController();
  controller->update(0);
  // en1 does not carry the route, yet update(0) took its baseline as well. That is why the 5000
  // bytes show up as a difference one update later.
  source->transfer("en1", 5000, 100);
  controller->update(1.0);
  auto en1 = controller->mAdapters().get("en1").value_or(nullptr);
  ASSERT_TRUE(en1);
  EXPECT_EQ(en1->downloadBytesDiff(), 5000u);
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 0u);  // en0 is published
}

TEST_F(NetworkControllerTest, BitsChangeTheTextNotTheRawNumber) {
  auto controller = makeController();
  controller->setUseBits(true);
  controller->update(0);
  source->transfer("en0", 0, 1500);
  controller->update(1.0);
  // 1500 bytes are 12,000 bits, shown as 12 Kb/s, while the raw number stays in bytes.
  EXPECT_EQ(controller->stringValue(Network::uploadSpeed), "12 Kb/s");
  EXPECT_EQ(raw(*controller, Network::uploadSpeed), 1500u);
}

TEST_F(NetworkControllerTest, DiscoveryTracksInterfacesThatAreUpAndKeepsTheSameObjects) {
  auto controller = makeController();
  controller->refreshAdapters();
  auto first = controller->adapters();
  EXPECT_EQ(identifiers(first), (std::vector<std::string>{"en0", "en1"}));  // not lo, not en2 (down)
  controller->refreshAdapters();
  // Compares the adapter references themselves: a second discovery must hand back the same
  // objects, since they carry the baselines and histories.
  EXPECT_EQ(controller->adapters(), first);

  source->setUp("en2", true);
  source->add("utun0", InterfaceKind::Other);
  controller->refreshAdapters();
  EXPECT_EQ(identifiers(controller->adapters()), (std::vector<std::string>{"en0", "en1", "en2", "utun0"}));
  EXPECT_EQ(controller->adapters()[0], first[0]);

  // Down or gone: the adapter stays for the controller's life.
  source->setUp("en2", false);
  source->remove("utun0");
  controller->refreshAdapters();
  EXPECT_EQ(controller->adapters().size(), 4u);

  // A name that is not text never becomes an adapter.
  source->add("bad\xFF");
  controller->refreshAdapters();
  EXPECT_EQ(controller->adapters().size(), 4u);
}

TEST_F(NetworkControllerTest, AdaptersCarryKindNameAndFirstAddresses) {
  source->add("br0", InterfaceKind::Bridge);
  source->add("veth0", InterfaceKind::Other);
  source->addAddress("en0", AF_INET6, "fe80::1");
  source->addAddress("en0", AF_INET, "192.168.1.20");
  source->addAddress("en0", AF_INET, "10.0.0.5");
  auto controller = makeController();
  controller->refreshAdapters();

  auto get = [&](const char* name) { return controller->mAdapters().get(name).value_or(nullptr); };
  EXPECT_EQ(get("en0")->type(), AdapterType::ETHERNET);
  EXPECT_EQ(get("en0")->name(), "Ethernet");
  EXPECT_EQ(get("en0")->ipv4(), "192.168.1.20");
  EXPECT_EQ(get("en0")->ipv6(), "fe80::1");
  EXPECT_EQ(get("en1")->type(), AdapterType::IEEE80211);
  EXPECT_EQ(get("en1")->name(), "Wi-Fi");
  EXPECT_FALSE(get("en1")->ipv4());
  EXPECT_EQ(get("br0")->type(), AdapterType::unknown);
  EXPECT_EQ(get("br0")->name(), "Bridge");
  EXPECT_EQ(get("veth0")->type(), AdapterType::unknown);
  EXPECT_EQ(get("veth0")->name(), "Network");  // a kind the kernel does not tell

  // A display name seen once stays, whatever the interface turns into.
  source->kinds["en0"] = InterfaceKind::Wireless;
  EXPECT_EQ(controller->displayName("en0"), "Ethernet");
  // The loopback is skipped by discovery and so never gets an entry among the names.
  EXPECT_EQ(controller->adapterNames().get("lo"), std::nullopt);
  EXPECT_EQ(controller->interfaceAddress("en0", false), "192.168.1.20");
  EXPECT_EQ(controller->interfaceAddress("en9", true), std::nullopt);
  EXPECT_EQ(controller->primaryInterface(), "en0");

  // The address is read again on every measuring update.
  controller->update(0);
  source->snapshot.addresses.clear();
  source->addAddress("en0", AF_INET, "172.16.0.3");
  controller->update(1.0);
  EXPECT_EQ(get("en0")->ipv4(), "172.16.0.3");
}

TEST_F(NetworkControllerTest, EveryInterfaceThatCarriesTrafficHasANameAndTwinsAreToldApart) {
  // Every kind but the loopback is named, whichever carries the default route.
  struct Case {
    const char* identifier;
    InterfaceKind kind;
    const char* name;
  } cases[] = {
      {"tun0", InterfaceKind::Tunnel, "VPN"},
      {"ppp0", InterfaceKind::PointToPoint, "PPP"},
      {"wwan0", InterfaceKind::MobileBroadband, "Mobile Broadband"},
      {"veth0", InterfaceKind::Virtual, "Virtual Ethernet"},
      {"br0", InterfaceKind::Bridge, "Bridge"},
      {"usb0", InterfaceKind::Other, "Network"},
  };
  for (const Case& c : cases) {
    // With a single interface besides the loopback, both modes must end up with the same one
    // adapter: `primary` because it carries the route, `all` because nothing else qualifies.
    for (AdapterMode mode : {AdapterMode::primary, AdapterMode::all}) {
      // A new source for each case keeps the fixture's en0 and en1 out, so that the count is 1 and
      // no second interface of the same kind changes the name.
      auto scripted = std::make_shared<ScriptedNetworkSource>();
      scripted->add("lo", InterfaceKind::Loopback, IFF_UP | IFF_LOOPBACK);
      scripted->add(c.identifier, c.kind);
      scripted->route(c.identifier);
      NetworkController controller(scripted, mode);
      controller.update(0);
      ASSERT_TRUE(controller.adapter()) << c.identifier;
      EXPECT_EQ(controller.adapter()->name(), c.name) << c.identifier;
      EXPECT_EQ(controller.adapters().size(), 1u) << c.identifier;  // never the loopback
    }
  }

  // Two of a kind carry their interface's name; a kind alone does not. A
  // second one that comes later renames the first.
  source->add("enp3s0");
  source->add("wg0", InterfaceKind::Tunnel);
  auto controller = makeController();
  controller->refreshAdapters();
  // Looks the name up afresh on each call, which is how the later rename of wg0 becomes visible.
  auto name = [&](const char* identifier) { return controller->mAdapters().get(identifier).value()->name(); };
  EXPECT_EQ(name("en0"), "Ethernet (en0)");
  EXPECT_EQ(name("enp3s0"), "Ethernet (enp3s0)");
  EXPECT_EQ(name("en1"), "Wi-Fi");
  EXPECT_EQ(name("wg0"), "VPN");
  source->add("tun0", InterfaceKind::Tunnel);
  controller->refreshAdapters();
  // wg0 was plain "VPN" until tun0 arrived. The adapter that was there first is renamed along with
  // the newcomer, so neither is left ambiguous.
  EXPECT_EQ(name("wg0"), "VPN (wg0)");
  EXPECT_EQ(name("tun0"), "VPN (tun0)");
}

TEST_F(NetworkControllerTest, ThePrimaryMovesInModeAll) {
  auto controller = makeController();
  controller->update(0);
  // These bytes fall between en1's baseline and the update that finds the route moved, so the
  // switch and the rate of 4000 come out of the same update.
  source->transfer("en1", 4000, 0);
  source->route("en1");
  controller->update(1.0);
  ASSERT_EQ(delegate->calls.size(), 2u);
  EXPECT_EQ(delegate->calls[1]->identifier(), "en1");
  EXPECT_EQ(controller->adapter()->identifier(), "en1");
  // en1 had its baseline already: its rate is published at once.
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 4000u);
  EXPECT_EQ(controller->adapters().size(), 2u);

  // Losing the route: the delegate hears of no adapter, nothing more is published.
  source->route(std::nullopt);
  source->transfer("en1", 9000, 0);
  controller->update(1.0);
  ASSERT_EQ(delegate->calls.size(), 3u);
  EXPECT_EQ(delegate->calls[2], nullptr);
  EXPECT_FALSE(controller->adapter());
  // The speed keeps its last value when the route is lost; the 9000 bytes do not replace it.
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 4000u);
}

TEST_F(NetworkControllerTest, ThePrimaryMovesInModePrimary) {
  auto controller = makeController(AdapterMode::primary);
  controller->update(0);
  EXPECT_EQ(identifiers(controller->adapters()), std::vector<std::string>{"en0"});
  // In this mode only the interface with the route has an adapter. Nobody reads en1 yet, so its
  // 4000 bytes end up inside the later baseline and never become a rate.
  source->transfer("en1", 4000, 0);
  controller->update(1.0);
  source->route("en1");
  controller->update(1.0);
  EXPECT_EQ(identifiers(controller->adapters()), std::vector<std::string>{"en1"});
  EXPECT_EQ(delegate->calls.size(), 2u);
  // A fresh adapter: its first reading is a baseline.
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 0u);
  EXPECT_TRUE(controller->adapter()->firstDownloadRefresh() == false);

  source->route(std::nullopt);
  // A second controller on the same source, started while there is no route: without a primary
  // interface this mode creates no adapter at all.
  auto idle = makeController(AdapterMode::primary);
  idle->update(0);
  EXPECT_TRUE(idle->adapters().empty());
}

TEST_F(NetworkControllerTest, SelectingAnAdapterStopsFollowingTheRoute) {
  auto controller = makeController();
  controller->update(0);
  auto en1 = controller->mAdapters().get("en1").value_or(nullptr);
  // Takes effect at once, without an update: following the route is switched off, en1 becomes
  // current and the delegate is told.
  controller->selectAdapter(en1);
  EXPECT_FALSE(controller->isAutoDetectEnabled());
  EXPECT_EQ(controller->adapter(), en1);
  ASSERT_EQ(delegate->calls.size(), 2u);
  EXPECT_EQ(delegate->calls[1], en1);

  source->transfer("en1", 2500, 0);
  // en0 still has the default route and gets a different amount, so a published 2500 can only come
  // from the selected en1.
  source->transfer("en0", 100, 0);
  controller->update(1.0);
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 2500u);
  EXPECT_EQ(delegate->calls.size(), 2u);

  // Selecting again, even the same adapter, tells the delegate again.
  controller->selectAdapter(en1);
  EXPECT_EQ(delegate->calls.size(), 3u);

  // Turning detection back on drops the selection, and the next update picks the route's
  // interface. The two steps together add one delegate call, from 3 to 4.
  controller->setAutoDetect(true);
  EXPECT_FALSE(controller->adapter());
  controller->update(1.0);
  EXPECT_EQ(controller->adapter()->identifier(), "en0");
  EXPECT_EQ(delegate->calls.size(), 4u);

  // Switched off without a selection: nothing is measured or published.
  controller->setAutoDetect(false);
  source->transfer("en0", 7000, 0);
  controller->update(1.0);
  EXPECT_FALSE(controller->currentIdentifier());
  // The zero was published by the update before, when en0 had moved nothing since its last
  // reading. Had this update measured en0, 7000 would stand here.
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 0u);
  EXPECT_EQ(delegate->calls.size(), 4u);
}

TEST_F(NetworkControllerTest, AnEmptyCurrentIdentifierMeasuresNothing) {
  auto controller = makeController();
  controller->setAutoDetect(false);
  controller->setCurrentIdentifier("");
  controller->update(0);
  source->transfer("en0", 1000, 0);
  controller->update(1.0);
  // Discovery still created the adapter, but no reading reached it: a measuring second update
  // would have stored 1000 as the old counter.
  EXPECT_EQ(controller->mAdapters().get("en0").value_or(nullptr)->oldDownload(), 0u);
  EXPECT_FALSE(controller->store().rawValue(Network::downloadSpeed));
}

TEST_F(NetworkControllerTest, AfterAStretchWithoutRouteRatesSpanTheWholeGap) {
  auto controller = makeController();
  controller->update(0);
  source->route(std::nullopt);
  // Without a current interface these updates read no counters, but their seconds add up until the
  // next reading.
  for (int i = 0; i < 3; ++i) {
    source->transfer("en0", 1000, 0);
    controller->update(1.0);
  }
  source->route("en0");
  source->transfer("en0", 1000, 0);
  controller->update(1.0);
  // 4000 bytes over 4 seconds, not over the last second alone.
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 1000u);
  EXPECT_EQ(controller->adapter()->downloadBytesDelta(), 4000u);
  source->transfer("en0", 500, 0);
  controller->update(1.0);
  // The collected time was used up by the reading before, so 500 bytes count over one second
  // again.
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 500u);
}

TEST_F(NetworkControllerTest, HistorySize) {
  auto controller = makeController();
  controller->update(0);
  // Never assigned: adapters get 120 values, the store keeps its own size.
  EXPECT_EQ(controller->adapter()->historyDownload().size(), 120u);
  EXPECT_EQ(controller->store().historySize(), 60);
  for (int i = 0; i < 3; ++i) {
    source->transfer("en0", 100, 0);
    controller->update(1.0);
  }
  // Resizing starts the adapters' histories over: the samples of 100 from the loop are gone and 60
  // zeros remain. The history of maxima keeps its 120 entries, and so does the last byte
  // difference its value.
  controller->setHistorySize(60);
  EXPECT_EQ(controller->historySize(), 60);
  EXPECT_EQ(controller->store().historySize(), 60);
  for (const auto& adapter : controller->adapters()) {
    EXPECT_EQ(adapter->historyDownload(), std::vector<double>(60, 0.0));
    EXPECT_EQ(adapter->maxDownloadHistory().size(), 120u);
  }
  EXPECT_EQ(controller->adapter()->downloadBytesDiff(), 100u);
  source->transfer("en0", 300, 0);
  controller->update(1.0);
  // The newest sample goes to the end of the history.
  EXPECT_EQ(controller->adapter()->historyDownload().back(), 300.0);
  // Adapters made after the change start with the new size, not with 120.
  EXPECT_EQ(controller->makeAdapter("en0")->historyUpload().size(), 60u);
}

TEST_F(NetworkControllerTest, APrimaryWithoutAdapterGetsOneWhenItComesUp) {
  source->route("en2");  // down: no adapter
  auto controller = makeController();
  controller->update(0);
  // The current identifier follows the route even where no adapter exists for it, and the delegate
  // is told of the change with null.
  EXPECT_EQ(controller->currentIdentifier(), "en2");
  EXPECT_FALSE(controller->adapter());
  ASSERT_EQ(delegate->calls.size(), 1u);
  EXPECT_EQ(delegate->calls[0], nullptr);
  EXPECT_FALSE(controller->store().rawValue(Network::downloadSpeed));
  // The other adapters are measured meanwhile.
  EXPECT_FALSE(controller->mAdapters().get("en0").value_or(nullptr)->firstDownloadRefresh());

  source->setUp("en2", true);
  controller->update(1.0);
  ASSERT_TRUE(controller->adapter());
  EXPECT_EQ(controller->adapter()->identifier(), "en2");
  // The identifier was en2 already, so the adapter's arrival adds no delegate call. This update
  // only takes en2's baseline, and the 640 bytes after it are the first to count.
  EXPECT_EQ(delegate->calls.size(), 1u);
  source->transfer("en2", 640, 0);
  controller->update(1.0);
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 640u);
}

TEST_F(NetworkControllerTest, ReCreatedOrResetInterfacesCountNothingForOneUpdate) {
  auto controller = makeController();
  source->transfer("en0", 50'000, 50'000);
  controller->update(0);
  auto en0 = controller->adapter();

  // Deleted and made again under the same name; the new counter happens to
  // be above the old one already.
  source->remove("en0");
  source->add("en0");
  source->route("en0");
  source->transfer("en0", 80'000, 60'000);
  controller->update(1.0);
  EXPECT_EQ(controller->adapter(), en0);
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 0u);
  EXPECT_EQ(en0->downloadBytesDelta(), 0u);
  source->transfer("en0", 1000, 0);
  controller->update(1.0);
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 1000u);

  // Counters that went down: zero for that update.
  source->at("en0").counters = platform::kernel::LinkCounters{10, 10};
  controller->update(1.0);
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 0u);
  EXPECT_EQ(raw(*controller, Network::uploadSpeed), 0u);
}

TEST_F(NetworkControllerTest, AFailedSampleKeepsWhatWasPublished) {
  auto controller = makeController();
  controller->update(0);
  source->transfer("en0", 900, 0);
  controller->update(1.0);
  EXPECT_EQ(controller->adapter()->downloadBytesDelta(), 900u);
  // A failed sample differs from a missing interface: the published rate and the current
  // identifier stay, and only the bytes of this update drop to zero.
  source->failing = true;
  controller->update(1.0);
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 900u);
  // Nothing was read: the 900 bytes are not there to be counted again.
  EXPECT_EQ(controller->adapter()->downloadBytesDelta(), 0u);
  EXPECT_EQ(controller->currentIdentifier(), "en0");
  EXPECT_EQ(delegate->calls.size(), 1u);
  source->failing = false;
  source->transfer("en0", 900, 0);
  controller->update(1.0);
  // The failed update still passed one second, so 900 bytes over 2 seconds make 450.
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 450u);  // over both seconds
}

TEST_F(NetworkControllerTest, WirelessDetails) {
  auto controller = makeController();
  WirelessDetails details;
  // The name ties the details to an adapter, so only en1 receives them and the wired en0 has no
  // signal strength.
  details.name = "en1";
  details.noise = -92;
  details.rssi = -48;
  details.transmitRate = 866.7;
  details.security = platform::kernel::WifiSecurity::WPA2Personal;  // no SSID: not UTF-8
  source->wireless = std::vector{details};
  controller->update(0);
  auto en1 = controller->mAdapters().get("en1").value_or(nullptr);
  EXPECT_EQ(en1->noise(), -92);
  EXPECT_EQ(en1->rssiValue(), -48);
  EXPECT_EQ(en1->transmitRate(), 866.7);
  EXPECT_FALSE(en1->serviceSetIdentifier());
  EXPECT_TRUE(en1->isSecure());
  EXPECT_FALSE(controller->adapter()->rssiValue());  // en0 is wired

  // No match, or no list at all: the facts stay.
  source->wireless = std::vector<WirelessDetails>{};
  controller->update(1.0);
  source->wireless.reset();
  controller->update(1.0);
  EXPECT_EQ(en1->rssiValue(), -48);
}

TEST_F(NetworkControllerTest, TheDelegateIsHeldWeakly) {
  auto controller = makeController();
  // Drops the last owner of the recorder. The controller must then see no delegate and still find
  // its adapter.
  delegate.reset();
  controller->update(0);
  EXPECT_FALSE(controller->delegate());
  EXPECT_TRUE(controller->adapter());
}

TEST_F(NetworkControllerTest, BytesBecomeRatesInTheContainersStoreOnEveryTick) {
  auto controller = std::shared_ptr<NetworkController>(makeController());
  // Takes the baseline before the container comes in, so the first tick already has a reading to
  // subtract from.
  controller->update(0);
  Baselith::DataProviderContainer container(1.0);
  container.add(controller);
  for (std::uint64_t bytes : {2048u, 4096u, 1024u}) {
    source->transfer("en0", bytes, bytes / 2);
    // One virtual second sets off one tick, so the rate per second equals the bytes just
    // transferred: 2048 down and 1024 up on the first pass.
    environment.advance(1.0);
    EXPECT_EQ(container.valueOrZero<std::uint64_t>(Network::downloadSpeed), bytes);
    EXPECT_EQ(container.valueOrZero<std::uint64_t>(Network::uploadSpeed), bytes / 2);
    EXPECT_EQ(controller->adapter()->downloadBytesDelta(), bytes);
  }
  // Twice the interval: the bytes of two seconds at half the rate, all counted.
  source->transfer("en0", 4096, 0);
  environment.clock().setWall(0);  // the wall clock jumping back changes nothing
  container.setInterval(2.0);
  environment.advance(2.0);
  // 4096 bytes over the new interval of 2 seconds give 2048, while the byte delta keeps the full
  // 4096.
  EXPECT_EQ(container.valueOrZero<std::uint64_t>(Network::downloadSpeed), 2048u);
  EXPECT_EQ(controller->adapter()->downloadBytesDelta(), 4096u);
  EXPECT_EQ(container.stringValue(Network::downloadSpeed), "2 KB/s");
}

TEST_F(NetworkControllerTest, AnInterfaceThatIsGoneShowsNoTraffic) {
  auto controller = makeController();
  controller->update(0);
  source->transfer("en1", 3000, 3000);
  // Selected by hand because the route stays on en0. The selection also survives the interface's
  // removal.
  controller->selectAdapter(controller->mAdapters().get("en1").value_or(nullptr));
  controller->update(1.0);
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 3000u);
  source->remove("en1");
  controller->update(1.0);
  EXPECT_EQ(controller->adapter()->identifier(), "en1");
  // A successful sample that lacks the interface publishes zero, unlike a failed sample, which
  // leaves the old rate. The recorded maximum of 3000 is kept.
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 0u);
  EXPECT_EQ(raw(*controller, Network::uploadSpeed), 0u);
  EXPECT_EQ(controller->adapter()->downloadBytesDelta(), 0u);
  EXPECT_EQ(controller->adapter()->maxDownloadBytes(), 3000u);
}

TEST_F(NetworkControllerTest, PublishesTheBytesOfEachUpdateAndZeroWhenItMeasuredNothing) {
  auto controller = makeController();
  EXPECT_EQ(raw(*controller, Network::downloadBytes), 0u);
  EXPECT_EQ(raw(*controller, Network::uploadBytes), 0u);
  controller->update(0);  // the baseline counts nothing
  EXPECT_EQ(raw(*controller, Network::downloadBytes), 0u);
  source->transfer("en0", 3000, 300);
  controller->update(2.0);
  // The bytes themselves, not the rate of the two seconds.
  EXPECT_EQ(raw(*controller, Network::downloadBytes), 3000u);
  EXPECT_EQ(raw(*controller, Network::uploadBytes), 300u);
  EXPECT_EQ(raw(*controller, Network::downloadSpeed), 1500u);
  EXPECT_EQ(controller->adapter()->downloadBytesDelta(), 3000u);

  // No current interface: nothing is measured, and the last bytes are not
  // counted again.
  source->route(std::nullopt);
  // Traffic that passes while nothing is current must not appear: the byte counts go to zero,
  // neither repeating 3000 nor showing 5000.
  source->transfer("en0", 5000, 500);
  controller->update(1.0);
  EXPECT_EQ(raw(*controller, Network::downloadBytes), 0u);
  EXPECT_EQ(raw(*controller, Network::uploadBytes), 0u);
  EXPECT_EQ(controller->store().identifier(Network::downloadBytes)->name(), "Downloaded in the last refresh");
}
