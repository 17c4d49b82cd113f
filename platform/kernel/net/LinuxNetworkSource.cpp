/*
 * Keeps links, addresses and IPv4 routes cached, using two netlink sockets: one hears of changes
 * and marks tables stale, the other dumps the stale tables again. sync() does both and rebuilds
 * what is derived from them; sample() and wirelessInterfaces() start with it, while kind() needs
 * it only for a name it does not know. Counters are not cached but dumped for each sample.
 * Interface kinds are worked out on first use and remembered by index.
 */
#include <net/if.h>
#include <sys/socket.h>

#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/core/Log.h"
#include "platform/kernel/FileReader.h"
#include "platform/kernel/net/NetworkSource.h"

namespace platform::kernel {

// IFF_UP says the interface is switched on, not that it has a carrier: an unplugged port can be
// up.
bool InterfaceSample::isUp() const { return (flags & IFF_UP) != 0; }

bool InterfaceSample::isLoopback() const { return (flags & IFF_LOOPBACK) != 0; }

const InterfaceSample* NetworkSnapshot::find(const std::string& name) const {
  for (const auto& sample : interfaces) {
    if (sample.name == name) return &sample;
  }
  return nullptr;
}

std::optional<std::string> NetworkSnapshot::firstAddress(const std::string& name, int family) const {
  for (const auto& record : addresses) {
    if (record.family == family && record.interface == name) return record.address;
  }
  return std::nullopt;
}

struct LinuxNetworkSource::State {
  // The events socket is non-blocking because drain() reads until nothing is queued and would
  // otherwise wait there.
  explicit State(std::string root)
      : sys(std::move(root)), requests(NETLINK_ROUTE), events(NETLINK_ROUTE, routeChangeGroups(), true) {}

  FileReader sys;
  NetlinkSocket requests;
  // Joined before the first dump, so no change is missed between the two.
  NetlinkSocket events;

  // All tables start stale, so the first sync() loads everything.
  bool linksStale = true;
  bool addressesStale = true;
  bool routesStale = true;

  std::vector<LinkRecord> links;
  std::unordered_map<std::string, int> indexByName;
  // Points into links, so it must be rebuilt whenever links is filled again.
  std::unordered_map<int, const LinkRecord*> linkByIndex;
  std::vector<AddressRecord> addresses;
  std::vector<RouteRecord> routes;
  std::vector<CounterRecord> counters;
  std::unordered_map<int, LinkCounters> countersByIndex;

  NetworkSnapshot snapshot;

  // Kinds never change during an interface's life; keyed by index, with the
  // name the kind was read under (an interface can be renamed).
  std::unordered_map<int, std::pair<std::string, InterfaceKind>> kinds;

  std::unique_ptr<Nl80211Client> wireless;
  // Logged once for a stretch of failures.
  bool failureLogged = false;

  // Brings the tables up to date: only those the kernel reported changes of
  // since the last call are asked for again. False when the interfaces
  // could not be read.
  bool sync() {
    if (!events.isOpen()) {
      // Without the events socket nothing reports changes, so every table is read again on each
      // call.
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
      // After a loss or failure there is no telling which table changed, so all are read again.
      if (result != NetlinkSocket::DrainResult::Drained) linksStale = addressesStale = routesStale = true;
    }
    bool namesChanged = false;
    if (linksStale) {
      // A failed dump leaves the flag set, and the next sync() tries again. The same holds for
      // addresses and routes below.
      linksStale = !reloadLinks();
      namesChanged = true;
    }
    if (addressesStale) {
      addressesStale = !dumpAddresses(requests, addresses);
      namesChanged = true;
    }
    // Address records carry only an interface index, so the names are filled in from the links; a
    // rename alone therefore makes a rebuild necessary. An address whose link is not known is left
    // out.
    if (namesChanged) {
      snapshot.addresses.clear();
      for (const auto& record : addresses) {
        if (auto found = linkByIndex.find(record.index); found != linkByIndex.end()) {
          snapshot.addresses.push_back({found->second->name, record.family, record.address});
        }
      }
    }
    bool routesChanged = false;
    if (routesStale) {
      routesStale = !dumpIpv4Routes(requests, routes);
      routesChanged = true;
    }
    if (namesChanged || routesChanged) {
      // The route table gives an index as well, so a changed link can change this name while the
      // routes stay the same.
      auto found = linkByIndex.find(defaultRouteInterface(routes));
      snapshot.defaultRouteInterface =
          found == linkByIndex.end() ? std::nullopt : std::optional<std::string>(found->second->name);
    }
    // Only the links decide the result: a failed address or route dump does not fail the sample.
    return !linksStale;
  }

  bool reloadLinks() {
    bool ok = dumpLinks(requests, links);
    // Done even when the dump failed, since links may have been altered by then and the old
    // pointers would dangle.
    indexByName.clear();
    linkByIndex.clear();
    for (const auto& link : links) {
      indexByName.emplace(link.name, link.index);
      linkByIndex.emplace(link.index, &link);
    }
    // Forgets interfaces that are gone, so that a later one given the same index does not inherit
    // the kind.
    std::erase_if(kinds, [&](const auto& entry) { return !linkByIndex.contains(entry.first); });
    return ok;
  }

  InterfaceKind kindOf(const LinkRecord& link) {
    auto found = kinds.find(link.index);
    // If index 3 was read as "wlan0" and is now "wifi0", the names differ and the kind is read
    // again.
    if (found != kinds.end() && found->second.first == link.name) return found->second.second;
    InterfaceKind kind = describeInterface(sys, link.name, link.index);
    kinds.insert_or_assign(link.index, std::pair{link.name, kind});
    return kind;
  }
};

LinuxNetworkSource::LinuxNetworkSource(std::string root) : state_(std::make_unique<State>(std::move(root))) {}

LinuxNetworkSource::~LinuxNetworkSource() = default;

// The result points at the one snapshot in the state: the source owns it, and later calls change
// it in place. Null means the interfaces could not be read.
const NetworkSnapshot* LinuxNetworkSource::sample() {
  auto& s = *state_;
  if (!s.sync()) {
    if (!s.failureLogged) {
      logWarning("platform/network", "cannot read the network interfaces: {}", std::strerror(s.requests.lastError()));
      s.failureLogged = true;
    }
    return nullptr;
  }
  s.failureLogged = false;
  // Counters change all the time: they are the one thing asked for anew.
  s.countersByIndex.clear();
  // A failed counter dump does not fail the sample; the interfaces just come without counters.
  if (dumpCounters(s.requests, s.counters)) {
    for (const auto& record : s.counters) s.countersByIndex.insert_or_assign(record.index, record.counters);
  }
  auto& interfaces = s.snapshot.interfaces;
  interfaces.resize(s.links.size());
  for (size_t i = 0; i < s.links.size(); ++i) {
    const auto& link = s.links[i];
    auto& sample = interfaces[i];
    if (sample.name != link.name) sample.name = link.name;
    sample.index = link.index;
    sample.flags = link.flags;
    auto found = s.countersByIndex.find(link.index);
    // The elements are reused between samples, so missing counters must be reset, or figures from
    // the last sample would remain.
    sample.counters = found == s.countersByIndex.end() ? std::nullopt : std::optional(found->second);
  }
  return &s.snapshot;
}

InterfaceKind LinuxNetworkSource::kind(const std::string& name) {
  auto& s = *state_;
  auto index = s.indexByName.find(name);
  if (index == s.indexByName.end()) {
    // Perhaps it is new since the last sample.
    s.sync();
    index = s.indexByName.find(name);
    if (index == s.indexByName.end()) return InterfaceKind::Other;
  }
  // Both maps are filled from the same links, so an index found by name is present here too.
  return s.kindOf(*s.linkByIndex.at(index->second));
}

// An empty list means no wireless interface was found, nullopt that there are some but nl80211 is
// not available. An interface without details is left out.
std::optional<std::vector<WirelessDetails>> LinuxNetworkSource::wirelessInterfaces() {
  auto& s = *state_;
  s.sync();
  std::vector<WirelessDetails> out;
  std::vector<const LinkRecord*> wireless;
  for (const auto& link : s.links) {
    if (s.kindOf(link) == InterfaceKind::Wireless) wireless.push_back(&link);
  }
  if (wireless.empty()) return out;
  // The client is created only once a wireless interface turns up, and is kept for later calls.
  if (!s.wireless) s.wireless = std::make_unique<Nl80211Client>();
  if (!s.wireless->isAvailable()) return std::nullopt;
  for (const auto* link : wireless) {
    if (auto details = s.wireless->details(link->index, link->name)) out.push_back(std::move(*details));
  }
  return out;
}

}  // namespace platform::kernel
