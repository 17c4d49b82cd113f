/*
 * Samples the kernel's interfaces, keeps an adapter for each tracked one and publishes the traffic
 * of the chosen one to the store. update() drives a refresh in a fixed order: add new adapters,
 * follow the default route if auto-detection is on, measure the tracked adapters, publish the
 * current one. The choice is held twice, as currentIdentifier_, which decides what is published,
 * and as adapter_, which is handed to the delegate. Both are set by detectPrimaryAdapter() or
 * selectAdapter() and cleared by setAutoDetect().
 */
#include "Sondex/Network/NetworkController.h"

#include <algorithm>
#include <map>

#include "Baselith/DataProvider/NumberIdentifier.h"
#include "Baselith/DataProvider/StringIdentifier.h"
#include "Baselith/Foundation/DiskUtilities.h"
#include "Baselith/Foundation/Images.h"
#include "Sondex/Resources.h"
#include "platform/core/Utf8.h"

namespace Sondex {

using platform::kernel::InterfaceKind;
using platform::kernel::InterfaceSample;
using platform::kernel::WirelessDetails;

namespace {

// The localization key of the display name of an interface kind; null for
// the loopback, which is never tracked.
const char* displayNameKey(InterfaceKind kind) {
  // There is no default case, so a compiler can warn when a new kind has no key; the return after
  // the switch covers values outside the enum.
  switch (kind) {
    case InterfaceKind::Wireless:
      return "INTERFACE_WIFI";
    case InterfaceKind::Ethernet:
      return "INTERFACE_ETHERNET";
    case InterfaceKind::Bridge:
      return "INTERFACE_BRIDGE";
    case InterfaceKind::Bond:
      return "INTERFACE_BOND";
    case InterfaceKind::Vlan:
      return "INTERFACE_VLAN";
    case InterfaceKind::Tunnel:
      return "INTERFACE_VPN";
    case InterfaceKind::PointToPoint:
      return "INTERFACE_PPP";
    case InterfaceKind::MobileBroadband:
      return "INTERFACE_MOBILE";
    case InterfaceKind::Virtual:
      return "INTERFACE_VIRTUAL";
    case InterfaceKind::Other:
      return "INTERFACE_OTHER";
    case InterfaceKind::Loopback:
      return nullptr;
  }
  return nullptr;
}

// An interface the controller may track: a name that is text, up, not the
// loopback.
bool isTrackable(const InterfaceSample& sample) {
  return !sample.name.empty() && platform::isValidUtf8(sample.name) && sample.isUp() && !sample.isLoopback();
}

// Copies the radio facts of the first entry with the adapter's name, absent values included.
// Without such an entry the adapter is left as it was.
void applyWireless(NetworkAdapter& adapter, const std::vector<WirelessDetails>& interfaces) {
  for (const auto& details : interfaces) {
    if (details.name.empty() || details.name != adapter.identifier()) continue;
    adapter.setNoise(details.noise);
    adapter.setTransmitRate(details.transmitRate);
    adapter.setRssiValue(details.rssi);
    adapter.setServiceSetIdentifier(details.ssid);
    adapter.setSecurity(details.security);
    return;
  }
}

}  // namespace

NetworkController::NetworkController() : NetworkController(AdapterMode::all) {}

NetworkController::NetworkController(AdapterMode mode)
    : NetworkController(std::make_shared<platform::kernel::LinuxNetworkSource>(), mode) {}

NetworkController::NetworkController(std::shared_ptr<platform::kernel::NetworkSource> source, AdapterMode mode)
    : source_(std::move(source)) {
  setup();
  mode_ = mode;
}

// Registers the two speeds as texts and the two byte counts as unsigned sizes, then publishes 0
// bytes so that the counts have a value before the first update.
void NetworkController::setup() {
  auto registerRate = [&](const char* key, const char* symbol) {
    store_.add(std::make_shared<Baselith::StringIdentifier>(
        key, Sondex::bundle().localizedString(key), std::optional<std::string>(""), Baselith::Images::symbol(symbol)));
  };
  registerRate(Network::uploadSpeed, "chevron.up");
  registerRate(Network::downloadSpeed, "chevron.down");
  for (const char* key : {Network::uploadBytes, Network::downloadBytes}) {
    store_.add(Baselith::NumberIdentifier::make(key, Sondex::bundle().localizedString(key),
                                                {.category = Baselith::IdentifierCategory::size, .isSigned = false}));
  }
  publishBytes(0, 0);
}

void NetworkController::setHistorySize(std::int64_t size) {
  historySize_ = size;
  // The chosen adapter is reset on its own because selectAdapter() accepts one that is not in
  // mAdapters_; for one that is, the second reset changes nothing.
  if (adapter_) adapter_->resetHistories(size);
  for (const auto& adapter : mAdapters_.values()) {
    if (adapter) adapter->resetHistories(size);
  }
  store_.setHistorySize(size);
}

std::vector<NetworkAdapterRef> NetworkController::adapters() const {
  std::vector<NetworkAdapterRef> out;
  for (auto& adapter : mAdapters_.values()) {
    if (adapter) out.push_back(std::move(adapter));
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->identifier() < b->identifier(); });
  return out;
}

// Drops the current choice in both cases. When turned on, the next update chooses again from the
// default route; when turned off, updates measure nothing until an interface is selected.
void NetworkController::setAutoDetect(bool autoDetect) {
  autoDetect_ = autoDetect;
  adapter_ = nullptr;
  currentIdentifier_.reset();
}

void NetworkController::enableAutoDetect() { setAutoDetect(true); }

// Turns auto-detection off, since the next update would otherwise replace the choice with the
// default route's interface. A null adapter clears the choice, and the delegate is told of that
// too.
void NetworkController::selectAdapter(const NetworkAdapterRef& adapter) {
  autoDetect_ = false;
  adapter_ = nullptr;
  currentIdentifier_.reset();
  if (adapter) currentIdentifier_ = adapter->identifier();
  adapter_ = adapter;
  if (auto delegate = delegate_.lock()) delegate->adapterChanged(adapter_);
}

std::optional<std::string> NetworkController::primaryInterface() {
  const auto* snapshot = source_->sample();
  return snapshot ? snapshot->defaultRouteInterface : std::nullopt;
}

std::optional<std::string> NetworkController::interfaceAddress(const std::string& identifier, bool ipv6) {
  const auto* snapshot = source_->sample();
  return snapshot
             ? snapshot->firstAddress(identifier, ipv6 ? platform::kernel::ipv6Family : platform::kernel::ipv4Family)
             : std::nullopt;
}

// Gives the plain localized name of the interface's kind, without the suffix nameAdapters() may
// add. Names are cached by identifier; a kind without a key is not cached and is asked for again.
std::optional<std::string> NetworkController::displayName(const std::string& identifier) {
  if (auto cached = adapterNames_.get(identifier)) return cached;
  const char* key = displayNameKey(source_->kind(identifier));
  if (key == nullptr) return std::nullopt;
  std::string name = Sondex::bundle().localizedString(key);
  adapterNames_.set(identifier, name);
  return name;
}

AdapterType NetworkController::adapterType(const std::string& identifier) {
  switch (source_->kind(identifier)) {
    case InterfaceKind::Wireless:
      return AdapterType::IEEE80211;
    case InterfaceKind::Ethernet:
      return AdapterType::ETHERNET;
    default:
      return AdapterType::unknown;
  }
}

NetworkAdapterRef NetworkController::makeAdapter(const std::string& identifier) {
  return makeAdapter(identifier, source_->sample());
}

NetworkAdapterRef NetworkController::makeAdapter(const std::string& identifier, const Snapshot* snapshot) {
  auto adapter = std::make_shared<NetworkAdapter>(identifier, historySize_);
  adapter->setType(adapterType(identifier));
  adapter->setName(displayName(identifier));
  if (snapshot) {
    adapter->setIpv4(snapshot->firstAddress(identifier, platform::kernel::ipv4Family));
    adapter->setIpv6(snapshot->firstAddress(identifier, platform::kernel::ipv6Family));
  }
  return adapter;
}

void NetworkController::refreshAdapterNames() {
  if (const auto* snapshot = source_->sample()) refreshAdapterNames(*snapshot);
}

void NetworkController::refreshAdapterNames(const Snapshot& snapshot) {
  for (const auto& sample : snapshot.interfaces) {
    if (sample.name.empty() || adapterNames_.contains(sample.name)) continue;
    if (const char* key = displayNameKey(source_->kind(sample.name))) {
      adapterNames_.set(sample.name, Sondex::bundle().localizedString(key));
    }
  }
}

void NetworkController::refreshAdapters() {
  if (const auto* snapshot = source_->sample()) refreshAdapters(*snapshot);
}

void NetworkController::refreshAdapters(const Snapshot& snapshot) {
  refreshAdapterNames(snapshot);
  std::optional<std::string> primary;
  if (mode_ == AdapterMode::primary) {
    primary = snapshot.defaultRouteInterface;
    // Without a default route no adapter can be added in this mode; those already there stay until
    // detectPrimaryAdapter() clears them.
    if (!primary) return;
  }
  bool added = false;
  for (const auto& sample : snapshot.interfaces) {
    if (!isTrackable(sample)) continue;
    if (primary && sample.name != *primary) continue;
    // A known adapter is kept as it is, since a new one would lose its baselines and histories.
    if (mAdapters_.contains(sample.name)) continue;
    mAdapters_.set(sample.name, makeAdapter(sample.name, &snapshot));
    added = true;
  }
  // One more adapter can make a name ambiguous that was unique before, so all are named anew.
  if (added) nameAdapters();
}

// Two passes, because a name's uses must all be counted before any is given a suffix. Two
// interfaces eth0 and eth1 sharing the name N become "N (eth0)" and "N (eth1)", while a name used
// once stays bare. Starting from displayName() rather than the adapter's current name keeps
// suffixes from piling up.
void NetworkController::nameAdapters() {
  const auto all = adapters();
  std::map<std::string, int> uses;
  for (const auto& adapter : all) {
    if (auto base = displayName(adapter->identifier())) ++uses[*base];
  }
  for (const auto& adapter : all) {
    auto base = displayName(adapter->identifier());
    if (base && uses[*base] > 1) base = *base + " (" + adapter->identifier() + ")";
    adapter->setName(std::move(base));
  }
}

void NetworkController::detectPrimaryAdapter() {
  if (const auto* snapshot = source_->sample()) detectPrimaryAdapter(*snapshot);
}

void NetworkController::detectPrimaryAdapter(const Snapshot& snapshot) {
  const std::optional<std::string>& primary = snapshot.defaultRouteInterface;
  // An adapter that appeared for the current primary since it was chosen.
  if (primary && !adapter_) adapter_ = mAdapters_.get(*primary).value_or(nullptr);
  if (primary != currentIdentifier_) {
    if (mode_ == AdapterMode::primary) {
      // Only the primary interface is tracked in this mode, so the former one has to go; the new
      // one starts without a baseline.
      mAdapters_.removeAll();
      refreshAdapters(snapshot);
    }
    adapter_ = primary ? mAdapters_.get(*primary).value_or(nullptr) : nullptr;
    if (auto delegate = delegate_.lock()) delegate->adapterChanged(adapter_);
  }
  currentIdentifier_ = primary;
}

void NetworkController::update(double elapsed) {
  const Snapshot* snapshot = source_->sample();
  if (snapshot) {
    // Runs before detection, which looks the primary interface up in mAdapters_.
    refreshAdapters(*snapshot);
    // Without an answer from the kernel the current choice stays as it is.
    if (autoDetect_) detectPrimaryAdapter(*snapshot);
  }
  if (!currentIdentifier_ || currentIdentifier_->empty() || !snapshot || snapshot->interfaces.empty()) {
    // Remembers the time for the next measured update. If 2 seconds pass here and the next update
    // comes 2 seconds later with 4000 new bytes, the rate is 4000 / 4 = 1000, not 2000.
    if (elapsed > 0) unmeasuredSeconds_ += elapsed;
    for (const auto& adapter : mAdapters_.values()) {
      if (adapter) adapter->missedReading();
    }
    publishBytes(0, 0);
    return;
  }
  // Counters were last read before the updates that measured nothing: the
  // rates divide by all the time since then.
  double span = elapsed > 0 ? elapsed + unmeasuredSeconds_ : elapsed;
  unmeasuredSeconds_ = 0;
  measure(*snapshot, span);
  publish();
}

// Reads the counters of the tracked adapters, not just of the chosen one, so that another has its
// baseline and histories ready when it is chosen.
void NetworkController::measure(const Snapshot& snapshot, double elapsed) {
  auto wireless = source_->wirelessInterfaces();
  measured_.clear();
  // The first IPv4 address of every interface, found in one walk.
  firstIpv4_.clear();
  for (const auto& record : snapshot.addresses) {
    // try_emplace keeps the first address and ignores later ones. The map points into the
    // snapshot, so its entries are used only during this call.
    if (record.family == platform::kernel::ipv4Family) firstIpv4_.try_emplace(record.interface, &record.address);
  }
  for (const auto& sample : snapshot.interfaces) {
    if (sample.name.empty() || !sample.counters) continue;
    auto found = mAdapters_.get(sample.name);
    if (!found || !*found) continue;
    NetworkAdapter& adapter = **found;
    measured_.insert(&adapter);
    auto ipv4 = firstIpv4_.find(sample.name);
    adapter.setIpv4(ipv4 == firstIpv4_.end() ? std::nullopt : std::optional(*ipv4->second));
    // Made again under the same name: its counters began anew.
    if (adapter.interfaceIndex() && *adapter.interfaceIndex() != sample.index) adapter.counterReset();
    // Stored only after the comparison above, which needs the index of the previous reading: a
    // change from 3 to 5 marks the counters as restarted before they are read below, while an
    // absent index, at the first reading, does not.
    adapter.setInterfaceIndex(sample.index);
    adapter.updateUpload(sample.counters->sentBytes, elapsed);
    adapter.updateDownload(sample.counters->receivedBytes, elapsed);
    if (wireless) applyWireless(adapter, *wireless);
  }
  // Adapters of interfaces that are gone (or keep no counters) show nothing
  // rather than their last rate.
  for (const auto& adapter : mAdapters_.values()) {
    if (adapter && !measured_.contains(adapter.get())) adapter->missedReading();
  }
}

void NetworkController::publishBytes(std::uint64_t upload, std::uint64_t download) {
  store_.setValue(Network::uploadBytes, upload);
  store_.setValue(Network::downloadBytes, download);
}

// Needs currentIdentifier_ to be set, which update() has checked before calling.
void NetworkController::publish() {
  auto found = mAdapters_.get(*currentIdentifier_);
  // The chosen interface may have no adapter here, for example one handed to selectAdapter() that
  // is not in mAdapters_.
  if (!found || !*found) {
    publishBytes(0, 0);
    return;
  }
  const NetworkAdapter& adapter = **found;
  publishBytes(adapter.uploadBytesDelta(), adapter.downloadBytesDelta());
  // useBits_ goes only into the text; the raw value stays in bytes per second.
  store_.setStringWithRawValue(Network::uploadSpeed,
                               Baselith::DiskUtilities::speedString(adapter.uploadBytesDiff(), useBits_),
                               platform::Number::fromUInt64(adapter.uploadBytesDiff()));
  store_.setStringWithRawValue(Network::downloadSpeed,
                               Baselith::DiskUtilities::speedString(adapter.downloadBytesDiff(), useBits_),
                               platform::Number::fromUInt64(adapter.downloadBytesDiff()));
}

}  // namespace Sondex
