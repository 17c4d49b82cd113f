#pragma once
// The bridge to the helper application, which measures per-process traffic
// and the sensors. The helper application is not available yet: the bridge
// reports no helper and no traffic items, and publishes nothing.

#include <map>
#include <memory>
#include <string>

#include "Baselith/DataProvider/DataProvider.h"
#include "Baselith/DataProvider/DataStore.h"

namespace Ostravo {

// Per-process traffic reported by the helper application.
struct NetworkTrafficItem {
  std::string name;
  std::uint64_t totalSent = 0;
  std::uint64_t totalReceived = 0;
  std::uint64_t uploadDelta = 0;
  std::uint64_t downloadDelta = 0;
  bool isActive = false;
};

// The helper bridge as the pages see it: a provider refreshed with the
// others, the per-process traffic items by process name and the helper's
// presence.
class IHelperBridge : public Baselith::IDataProvider {
 public:
  virtual const std::map<std::string, std::shared_ptr<NetworkTrafficItem>>& trafficItems() const = 0;
  virtual bool isHelperRunning() = 0;
};

class HelperBridge final : public IHelperBridge {
 public:
  HelperBridge() { store_.setHistorySize(45); }
  Baselith::IDataStore& store() const override { return store_; }
  void setup() override {}
  void update(double) override {}
  const std::map<std::string, std::shared_ptr<NetworkTrafficItem>>& trafficItems() const override { return items_; }
  bool isHelperRunning() override { return false; }

 private:
  mutable Baselith::DataStore store_;
  std::map<std::string, std::shared_ptr<NetworkTrafficItem>> items_;
};

}  // namespace Ostravo
