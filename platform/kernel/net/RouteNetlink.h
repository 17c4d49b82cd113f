#pragma once
// The kernel's routing netlink: interfaces (links) with their flags, their
// 64-bit byte counters, their addresses and the IPv4 routes. The parse
// functions read one message each and accept anything the kernel may send
// (short or unknown messages give absent); the dump functions ask the kernel
// over an open NETLINK_ROUTE socket.

#include <linux/netlink.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/net/Netlink.h"

namespace platform::kernel {

// One interface: its index (never reused while the system runs, so a
// re-created interface has a new one), name, IFF_* flags and hardware type
// (ARPHRD_*).
struct LinkRecord {
  int index = 0;
  std::string name;
  unsigned flags = 0;
  unsigned short hardwareType = 0;
  bool operator==(const LinkRecord&) const = default;
};

// The kernel's 64-bit totals of bytes received and sent by one interface.
struct LinkCounters {
  std::uint64_t receivedBytes = 0;
  std::uint64_t sentBytes = 0;
  bool operator==(const LinkCounters&) const = default;
};

struct CounterRecord {
  int index = 0;
  LinkCounters counters;
};

// One address of an interface, as text ("192.168.1.20", "fe80::1").
struct AddressRecord {
  int index = 0;
  int family = 0;  // AF_INET or AF_INET6
  std::string address;
  bool operator==(const AddressRecord&) const = default;
};

// What matters of an IPv4 route to find the default one.
struct RouteRecord {
  unsigned table = 0;
  unsigned char destinationLength = 0;
  unsigned char type = 0;      // RTN_*
  unsigned flags = 0;          // RTNH_F_* of the route
  int outputIndex = 0;         // interface of the (first usable) next hop, 0 without
  std::uint32_t priority = 0;  // metric
};

std::optional<LinkRecord> parseLinkMessage(const nlmsghdr& message);
std::optional<CounterRecord> parseCounterMessage(const nlmsghdr& message);
std::optional<AddressRecord> parseAddressMessage(const nlmsghdr& message);
std::optional<RouteRecord> parseRouteMessage(const nlmsghdr& message);

// The interface of the default IPv4 route of the main table: the one with
// the lowest metric among the unicast routes whose next hop is usable (not
// dead, link not down); the first such route on a tie. 0 when there is none.
int defaultRouteInterface(const std::vector<RouteRecord>& routes);

// Dumps over an open NETLINK_ROUTE socket; false when the kernel could not be
// asked (the output is then left empty).
bool dumpLinks(NetlinkSocket& socket, std::vector<LinkRecord>& out);
bool dumpCounters(NetlinkSocket& socket, std::vector<CounterRecord>& out);
bool dumpAddresses(NetlinkSocket& socket, std::vector<AddressRecord>& out);
bool dumpIpv4Routes(NetlinkSocket& socket, std::vector<RouteRecord>& out);

// The multicast groups a reader of the interface, address and IPv4 route
// tables joins to hear of their changes.
std::uint32_t routeChangeGroups();

// What a change event on those groups concerns.
enum class RouteChange { None, Links, Addresses, Routes };
RouteChange classifyRouteChange(const nlmsghdr& message);

}  // namespace platform::kernel
