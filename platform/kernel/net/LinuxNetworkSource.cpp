#include <sys/socket.h>

#include <unordered_map>
#include <utility>

#include "platform/kernel/FileReader.h"
#include "platform/kernel/net/NetworkSource.h"

namespace platform::kernel {

struct LinuxNetworkSource::State {
  explicit State(std::string root)
      : sys(std::move(root)), requests(NETLINK_ROUTE), events(NETLINK_ROUTE, routeChangeGroups(), true) {}

  FileReader sys;
  NetlinkSocket requests;
  // Joined before the first dump, so no change is missed between the two.
  NetlinkSocket events;

  bool linksStale = true;
  bool addressesStale = true;
  bool routesStale = true;

  std::vector<LinkRecord> links;
  std::unordered_map<std::string, int> indexByName;
  std::unordered_map<int, const LinkRecord*> linkByIndex;
  std::vector<AddressRecord> addresses;
  std::vector<RouteRecord> routes;
  int defaultIndex = 0;

  std::vector<CounterRecord> counters;
  std::unordered_map<int, LinkCounters> countersByIndex;

  // Kinds never change during an interface's life; keyed by index, with the
  // name the kind was read under (an interface can be renamed).
  std::unordered_map<int, std::pair<std::string, InterfaceKind>> kinds;

  std::unique_ptr<Nl80211Client> wireless;

  // Brings the tables up to date: only those the kernel reported changes of
  // since the last call are asked for again.
  void sync() {
    if (!events.isOpen()) {
      linksStale = addressesStale = routesStale = true;
    } else {
      auto result = events.drain([&](const nlmsghdr& message) {
        switch (classifyRouteChange(message)) {
          case RouteChange::Links:
            linksStale = true;
            break;
          case RouteChange::Addresses:
            addressesStale = true;
            break;
          case RouteChange::Routes:
            routesStale = true;
            break;
          case RouteChange::None:
            break;
        }
      });
      if (result != NetlinkSocket::DrainResult::Drained) linksStale = addressesStale = routesStale = true;
    }
    if (linksStale) linksStale = !reloadLinks();
    if (addressesStale) addressesStale = !dumpAddresses(requests, addresses);
    if (routesStale) {
      routesStale = !dumpIpv4Routes(requests, routes);
      defaultIndex = routesStale ? 0 : kernel::defaultRouteInterface(routes);
    }
  }

  bool reloadLinks() {
    bool ok = dumpLinks(requests, links);
    indexByName.clear();
    linkByIndex.clear();
    for (const auto& link : links) {
      indexByName.emplace(link.name, link.index);
      linkByIndex.emplace(link.index, &link);
    }
    std::erase_if(kinds, [&](const auto& entry) { return !linkByIndex.contains(entry.first); });
    return ok;
  }

  int indexOf(const std::string& name) const {
    auto found = indexByName.find(name);
    return found == indexByName.end() ? 0 : found->second;
  }

  InterfaceKind kindOf(const LinkRecord& link) {
    auto found = kinds.find(link.index);
    if (found != kinds.end() && found->second.first == link.name) return found->second.second;
    InterfaceKind kind = describeInterface(sys, link.name, link.index);
    kinds.insert_or_assign(link.index, std::pair{link.name, kind});
    return kind;
  }
};

LinuxNetworkSource::LinuxNetworkSource(std::string root) : state_(std::make_unique<State>(std::move(root))) {}

LinuxNetworkSource::~LinuxNetworkSource() = default;

std::optional<std::vector<InterfaceSample>> LinuxNetworkSource::interfaces() {
  auto& s = *state_;
  s.sync();
  if (s.linksStale) return std::nullopt;
  s.countersByIndex.clear();
  if (dumpCounters(s.requests, s.counters)) {
    for (const auto& record : s.counters) s.countersByIndex.insert_or_assign(record.index, record.counters);
  }
  std::vector<InterfaceSample> out;
  out.reserve(s.links.size());
  for (const auto& link : s.links) {
    InterfaceSample sample{link.name, link.index, link.flags, std::nullopt};
    if (auto found = s.countersByIndex.find(link.index); found != s.countersByIndex.end()) {
      sample.counters = found->second;
    }
    out.push_back(std::move(sample));
  }
  return out;
}

std::optional<std::string> LinuxNetworkSource::defaultRouteInterface() {
  auto& s = *state_;
  s.sync();
  auto found = s.linkByIndex.find(s.defaultIndex);
  if (s.defaultIndex == 0 || found == s.linkByIndex.end()) return std::nullopt;
  return found->second->name;
}

std::vector<std::string> LinuxNetworkSource::addresses(const std::string& name, int family) {
  auto& s = *state_;
  s.sync();
  std::vector<std::string> out;
  int index = s.indexOf(name);
  if (index == 0) return out;
  for (const auto& record : s.addresses) {
    if (record.index == index && record.family == family) out.push_back(record.address);
  }
  return out;
}

InterfaceKind LinuxNetworkSource::kind(const std::string& name) {
  auto& s = *state_;
  s.sync();
  auto found = s.linkByIndex.find(s.indexOf(name));
  if (found == s.linkByIndex.end()) return InterfaceKind::Other;
  return s.kindOf(*found->second);
}

std::optional<std::vector<WirelessDetails>> LinuxNetworkSource::wirelessInterfaces() {
  auto& s = *state_;
  s.sync();
  std::vector<WirelessDetails> out;
  std::vector<const LinkRecord*> wireless;
  for (const auto& link : s.links) {
    if (s.kindOf(link) == InterfaceKind::Wireless) wireless.push_back(&link);
  }
  if (wireless.empty()) return out;
  if (!s.wireless) s.wireless = std::make_unique<Nl80211Client>();
  if (!s.wireless->isAvailable()) return std::nullopt;
  for (const auto* link : wireless) {
    if (auto details = s.wireless->details(link->index, link->name)) out.push_back(std::move(*details));
  }
  return out;
}

}  // namespace platform::kernel
