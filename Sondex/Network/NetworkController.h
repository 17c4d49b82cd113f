#pragma once
// The data provider of network traffic. It keeps one NetworkAdapter per
// interface it tracks, chooses the current interface (following the one
// that carries the default IPv4 route, or the one the user selected), feeds
// every known adapter its interface's byte counters on each update, and
// publishes the current interface's numbers in its store: the rates under
// "N_S_UL" and "N_S_DL" (the text in bytes or bits per second, the raw
// number always in bytes per second), and the bytes counted by the update
// under "N_B_UL" and "N_B_DL" (0 when the update measured nothing), which the
// application adds to its traffic totals.
//
// Everything runs on the main thread. The network facts come from a
// platform::kernel::NetworkSource (the kernel by default; tests script one).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Baselith/DataProvider/BLDictionary.h"
#include "Baselith/DataProvider/DataProvider.h"
#include "Baselith/DataProvider/DataStore.h"
#include "Sondex/Network/AdapterType.h"
#include "Sondex/Network/NetworkAdapter.h"
#include "platform/kernel/net/NetworkSource.h"

namespace Sondex {

// The data keys of the network provider.
struct Network {
  static constexpr const char* uploadSpeed = "N_S_UL";
  static constexpr const char* downloadSpeed = "N_S_DL";
  // Bytes the current interface sent and received during the latest update.
  static constexpr const char* uploadBytes = "N_B_UL";
  static constexpr const char* downloadBytes = "N_B_DL";
  // Published by the application, never by the network controller.
  static constexpr const char* connections = "CONNECTIONS";
};

class NetworkDelegate {
 public:
  virtual ~NetworkDelegate() = default;
  // The current adapter changed; nullptr when there is none.
  virtual void adapterChanged(const NetworkAdapterRef& adapter) = 0;
};

class INetworkController : public Baselith::IDataProvider {
 public:
  // The current adapter, nullptr when there is none.
  virtual NetworkAdapterRef adapter() const = 0;
  // Held weakly.
  virtual std::shared_ptr<NetworkDelegate> delegate() const = 0;
  virtual void setDelegate(const std::shared_ptr<NetworkDelegate>& delegate) = 0;
  virtual bool isAutoDetectEnabled() const = 0;
  virtual bool useBits() const = 0;
  virtual void setUseBits(bool useBits) = 0;
  // Every known adapter, sorted by identifier.
  virtual std::vector<NetworkAdapterRef> adapters() const = 0;
  virtual bool autoDetect() const = 0;
  virtual void setAutoDetect(bool autoDetect) = 0;
  virtual AdapterMode mode() const = 0;
  virtual void setMode(AdapterMode mode) = 0;
  // An update with elapsed 0: the byte differences since the last update
  // are published unscaled.
  virtual void refresh() = 0;
  virtual void selectAdapter(const NetworkAdapterRef& adapter) = 0;
  virtual NetworkAdapterRef makeAdapter(const std::string& identifier) = 0;
  virtual std::optional<std::string> displayName(const std::string& identifier) = 0;
  virtual std::optional<std::string> interfaceAddress(const std::string& identifier, bool ipv6) = 0;
};

class NetworkController : public INetworkController {
 public:
  // Asks the kernel; tracks every interface that is up (mode all).
  NetworkController();
  explicit NetworkController(AdapterMode mode);
  explicit NetworkController(std::shared_ptr<platform::kernel::NetworkSource> source,
                             AdapterMode mode = AdapterMode::all);
  NetworkController(const NetworkController&) = delete;
  NetworkController& operator=(const NetworkController&) = delete;

  // IDataProvider
  Baselith::IDataStore& store() const override { return store_; }
  std::int64_t historySize() const override { return historySize_; }
  // Zeroes the histories of every adapter at the new length (baselines and
  // rates stay) and passes the size on to the store, also when unchanged.
  void setHistorySize(std::int64_t size) override;
  // Registers "N_S_UL" and "N_S_DL" (empty text, no number yet), and
  // "N_B_UL" and "N_B_DL" at 0.
  void setup() override;
  // One sampling cycle; elapsed is the seconds since the previous one.
  void update(double elapsed) override;

  // INetworkController
  NetworkAdapterRef adapter() const override { return adapter_; }
  void setAdapter(NetworkAdapterRef adapter) { adapter_ = std::move(adapter); }
  std::shared_ptr<NetworkDelegate> delegate() const override { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NetworkDelegate>& delegate) override { delegate_ = delegate; }
  bool isAutoDetectEnabled() const override { return autoDetect_; }
  bool useBits() const override { return useBits_; }
  void setUseBits(bool useBits) override { useBits_ = useBits; }
  std::vector<NetworkAdapterRef> adapters() const override;
  bool autoDetect() const override { return autoDetect_; }
  // Stores the value and forgets the current adapter, for true and false:
  // true follows the default route again from the next update, false
  // measures nothing until an adapter is selected.
  void setAutoDetect(bool autoDetect) override;
  AdapterMode mode() const override { return mode_; }
  // Applies to the adapters added from the next update on.
  void setMode(AdapterMode mode) override { mode_ = mode; }
  void refresh() override { update(0); }
  // Stops following the default route and publishes this adapter (one of
  // adapters(); nullptr publishes nothing). Tells the delegate on every call.
  void selectAdapter(const NetworkAdapterRef& adapter) override;
  // A new adapter filled with kind, display name and addresses; not added.
  NetworkAdapterRef makeAdapter(const std::string& identifier) override;
  // The localized name of the interface's kind ("Wi-Fi", "Ethernet", "VPN",
  // ...), cached per identifier; absent for the loopback only.
  std::optional<std::string> displayName(const std::string& identifier) override;
  // The interface's first IPv4 or IPv6 address.
  std::optional<std::string> interfaceAddress(const std::string& identifier, bool ipv6) override;

  // The interface that carries the default IPv4 route.
  std::optional<std::string> primaryInterface();
  AdapterType adapterType(const std::string& identifier);
  // Adds the display names of the interfaces that have none cached yet.
  void refreshAdapterNames();
  // Adds adapters for the interfaces that exist now, by mode; never removes.
  // Each adapter's name is its kind's display name; where several adapters
  // share one, the interface's name follows it ("Ethernet (enp3s0)").
  void refreshAdapters();
  // Follows the default route: sets the current adapter and tells the
  // delegate when the route's interface changed.
  void detectPrimaryAdapter();
  // Forgets the current adapter and follows the default route again.
  void enableAutoDetect();

  // Internal state, for the application's menus and for tests.
  const std::optional<std::string>& currentIdentifier() const { return currentIdentifier_; }
  void setCurrentIdentifier(std::optional<std::string> identifier) { currentIdentifier_ = std::move(identifier); }
  const Baselith::BLDictionary<std::string, std::string>& adapterNames() const { return adapterNames_; }
  Baselith::BLDictionary<std::string, NetworkAdapterRef>& mAdapters() { return mAdapters_; }
  const platform::kernel::NetworkSource& source() const { return *source_; }

 private:
  using Snapshot = platform::kernel::NetworkSnapshot;
  void refreshAdapterNames(const Snapshot& snapshot);
  void refreshAdapters(const Snapshot& snapshot);
  void detectPrimaryAdapter(const Snapshot& snapshot);
  // Names every adapter, telling apart those of the same display name.
  void nameAdapters();
  NetworkAdapterRef makeAdapter(const std::string& identifier, const Snapshot* snapshot);
  void measure(const Snapshot& snapshot, double elapsed);
  void publish();
  // The bytes of the update; 0 and 0 when it measured nothing.
  void publishBytes(std::uint64_t upload, std::uint64_t download);

  mutable Baselith::DataStore store_;
  std::shared_ptr<platform::kernel::NetworkSource> source_;
  std::optional<std::string> currentIdentifier_;
  Baselith::BLDictionary<std::string, std::string> adapterNames_;
  Baselith::BLDictionary<std::string, NetworkAdapterRef> mAdapters_;
  NetworkAdapterRef adapter_;
  bool useBits_ = false;
  std::int64_t historySize_ = 120;
  bool autoDetect_ = true;
  AdapterMode mode_ = AdapterMode::all;
  std::weak_ptr<NetworkDelegate> delegate_;
  // Seconds of updates that measured nothing (no current interface): the
  // next measurement's byte differences span them too.
  double unmeasuredSeconds_ = 0;
  std::unordered_set<const NetworkAdapter*> measured_;
  std::unordered_map<std::string_view, const std::string*> firstIpv4_;
};

}  // namespace Sondex
