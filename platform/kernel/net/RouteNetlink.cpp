/*
 * Asks the kernel for its interface, counter, address and IPv4 route tables and turns the answers
 * into small records. A dump function builds its request with makeRequest, fills in the family
 * header and passes it to dumpRecords, which gives each answer to the matching parse function. An
 * answer the parser turns down is skipped without failing the dump. defaultRouteInterface then
 * chooses among the route records, and classifyRouteChange tells which table a change event
 * touches.
 */
#include "platform/kernel/net/RouteNetlink.h"

#include <arpa/inet.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>

#include <cstddef>
#include <cstring>

namespace platform::kernel {

namespace {

// The fixed header behind the netlink header, or null when the message is too short to hold it.
// The result points into the message and must not outlive it.
template <class Header>
const Header* payload(const nlmsghdr& message) {
  if (message.nlmsg_len < NLMSG_LENGTH(sizeof(Header))) return nullptr;
  return static_cast<const Header*>(NLMSG_DATA(&message));
}

// Absent for other families and for too few bytes; bytes beyond the address size are ignored.
std::optional<std::string> addressText(int family, std::span<const std::uint8_t> bytes) {
  size_t size = family == AF_INET ? 4 : family == AF_INET6 ? 16 : 0;
  if (size == 0 || bytes.size() < size) return std::nullopt;
  char text[INET6_ADDRSTRLEN];
  if (::inet_ntop(family, bytes.data(), text, sizeof text) == nullptr) return std::nullopt;
  return std::string(text);
}

constexpr unsigned kUnusableHop = RTNH_F_DEAD | RTNH_F_LINKDOWN;

// The request of a dump: a header, a fixed family header and room for one
// 32-bit attribute.
template <class Header>
struct Request {
  nlmsghdr header;
  Header body;
  nlattr attribute;
  std::uint32_t value;
};

// The length covers only the header and the body, so the attribute is not sent until addAttribute
// extends it. For ifinfomsg that is 16 + 16 = 32 bytes, and 40 with the attribute.
template <class Header>
Request<Header> makeRequest(std::uint16_t type) {
  Request<Header> request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(Header));
  request.header.nlmsg_type = type;
  return request;
}

// There is room for one attribute, so a second call would overwrite the first.
template <class Header>
void addAttribute(Request<Header>& request, std::uint16_t type, std::uint32_t value) {
  // The kernel looks for the first attribute at the aligned end of the fixed header. A Header type
  // that would leave a gap there stops the build.
  static_assert(offsetof(Request<Header>, attribute) == NLMSG_ALIGN(NLMSG_LENGTH(sizeof(Header))));
  request.attribute.nla_len = NLA_HDRLEN + sizeof(std::uint32_t);
  request.attribute.nla_type = type;
  request.value = value;
  request.header.nlmsg_len = offsetof(Request<Header>, value) + sizeof(std::uint32_t);
}

template <class Record, class Header, class Parse>
bool dumpRecords(NetlinkSocket& socket, Request<Header>& request, std::vector<Record>& out, Parse parse) {
  out.clear();
  bool ok = socket.dump(request.header, [&](const nlmsghdr& message) {
    if (auto record = parse(message)) out.push_back(std::move(*record));
  });
  // Records gathered before the failure are thrown away, so a caller cannot mistake half a table
  // for a whole one.
  if (!ok) out.clear();
  return ok;
}

}  // namespace

std::optional<LinkRecord> parseLinkMessage(const nlmsghdr& message) {
  if (message.nlmsg_type != RTM_NEWLINK) return std::nullopt;
  const auto* info = payload<ifinfomsg>(message);
  if (info == nullptr || info->ifi_index <= 0) return std::nullopt;
  auto attributes = Attributes::ofMessage(message, sizeof(ifinfomsg), IFLA_IFNAME);
  auto name = attributes.text(IFLA_IFNAME);
  if (!name || name->empty()) return std::nullopt;
  return LinkRecord{info->ifi_index, std::move(*name), info->ifi_flags, info->ifi_type};
}

std::optional<CounterRecord> parseCounterMessage(const nlmsghdr& message) {
  if (message.nlmsg_type != RTM_NEWSTATS) return std::nullopt;
  const auto* info = payload<if_stats_msg>(message);
  if (info == nullptr || info->ifindex == 0) return std::nullopt;
  auto attributes = Attributes::ofMessage(message, sizeof(if_stats_msg), IFLA_STATS_LINK_64);
  // The whole structure must be present: a statistics block shorter than rtnl_link_stats64 gives
  // no record.
  auto stats = attributes.value<rtnl_link_stats64>(IFLA_STATS_LINK_64);
  if (!stats) return std::nullopt;
  return CounterRecord{static_cast<int>(info->ifindex), LinkCounters{stats->rx_bytes, stats->tx_bytes}};
}

std::optional<AddressRecord> parseAddressMessage(const nlmsghdr& message) {
  if (message.nlmsg_type != RTM_NEWADDR) return std::nullopt;
  const auto* info = payload<ifaddrmsg>(message);
  if (info == nullptr || info->ifa_index == 0) return std::nullopt;
  if (info->ifa_family != AF_INET && info->ifa_family != AF_INET6) return std::nullopt;
  auto attributes = Attributes::ofMessage(message, sizeof(ifaddrmsg), IFA_LOCAL);
  // IFA_LOCAL is the interface's own address; IFA_ADDRESS is the peer's on a
  // point-to-point link and the own address everywhere else.
  std::uint16_t which = attributes.has(IFA_LOCAL) ? IFA_LOCAL : IFA_ADDRESS;
  auto text = addressText(info->ifa_family, attributes.bytes(which));
  if (!text) return std::nullopt;
  return AddressRecord{static_cast<int>(info->ifa_index), info->ifa_family, std::move(*text)};
}

std::optional<RouteRecord> parseRouteMessage(const nlmsghdr& message) {
  if (message.nlmsg_type != RTM_NEWROUTE) return std::nullopt;
  const auto* info = payload<rtmsg>(message);
  if (info == nullptr || info->rtm_family != AF_INET) return std::nullopt;
  auto attributes = Attributes::ofMessage(message, sizeof(rtmsg), RTA_MAX);
  RouteRecord route;
  // rtm_table is a single byte, so RTA_TABLE, which can hold table numbers above 255, goes first.
  route.table = attributes.value<std::uint32_t>(RTA_TABLE).value_or(info->rtm_table);
  route.destinationLength = info->rtm_dst_len;
  route.type = info->rtm_type;
  route.flags = info->rtm_flags;
  // A route without a metric counts as 0 and so wins over any route with a higher one.
  route.priority = attributes.value<std::uint32_t>(RTA_PRIORITY).value_or(0);
  if (auto oif = attributes.value<std::int32_t>(RTA_OIF)) {
    route.outputIndex = *oif;
  } else if (auto hops = attributes.bytes(RTA_MULTIPATH); !hops.empty()) {
    // The first next hop that can carry traffic.
    size_t offset = 0;
    // Each hop is an rtnexthop followed by its own attributes. If none is usable, outputIndex
    // stays 0 and defaultRouteInterface passes over the route.
    while (offset + sizeof(rtnexthop) <= hops.size()) {
      rtnexthop hop;
      std::memcpy(&hop, hops.data() + offset, sizeof hop);
      // A length below the header's own size is broken, and a length of 0 would keep the loop on
      // the same hop for ever.
      if (hop.rtnh_len < sizeof(rtnexthop)) break;
      if ((hop.rtnh_flags & kUnusableHop) == 0 && hop.rtnh_ifindex > 0) {
        route.outputIndex = hop.rtnh_ifindex;
        break;
      }
      // A hop of 16 bytes (8 for rtnexthop, 8 for an IPv4 gateway attribute) moves the offset from
      // 0 to 16.
      offset += RTNH_ALIGN(hop.rtnh_len);
    }
  }
  return route;
}

int defaultRouteInterface(const std::vector<RouteRecord>& routes) {
  const RouteRecord* best = nullptr;
  for (const auto& route : routes) {
    // A destination length of 0 matches every address, which is what makes a route the default
    // one.
    if (route.table != RT_TABLE_MAIN || route.destinationLength != 0 || route.type != RTN_UNICAST) continue;
    if (route.outputIndex <= 0 || (route.flags & kUnusableHop) != 0) continue;
    // The strict comparison keeps the earlier route on a tie: of the metrics 600, 100 and 100 the
    // second route is chosen.
    if (best == nullptr || route.priority < best->priority) best = &route;
  }
  return best ? best->outputIndex : 0;
}

bool dumpLinks(NetlinkSocket& socket, std::vector<LinkRecord>& out) {
  auto request = makeRequest<ifinfomsg>(RTM_GETLINK);
  request.body.ifi_family = AF_UNSPEC;
  // The counters come from their own, much smaller dump.
  addAttribute(request, IFLA_EXT_MASK, RTEXT_FILTER_SKIP_STATS);
  return dumpRecords(socket, request, out, parseLinkMessage);
}

bool dumpCounters(NetlinkSocket& socket, std::vector<CounterRecord>& out) {
  auto request = makeRequest<if_stats_msg>(RTM_GETSTATS);
  request.body.family = AF_UNSPEC;
  // Asks for the 64-bit totals alone, which keeps each answer small.
  request.body.filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
  return dumpRecords(socket, request, out, parseCounterMessage);
}

bool dumpAddresses(NetlinkSocket& socket, std::vector<AddressRecord>& out) {
  auto request = makeRequest<ifaddrmsg>(RTM_GETADDR);
  request.body.ifa_family = AF_UNSPEC;
  return dumpRecords(socket, request, out, parseAddressMessage);
}

bool dumpIpv4Routes(NetlinkSocket& socket, std::vector<RouteRecord>& out) {
  auto request = makeRequest<rtmsg>(RTM_GETROUTE);
  request.body.rtm_family = AF_INET;
  request.body.rtm_table = RT_TABLE_MAIN;  // the kernel filters on it in strict mode
  return dumpRecords(socket, request, out, parseRouteMessage);
}

// IPv6 routes are left out because the route table read here holds only IPv4; RouteChangeWatcher
// adds that group itself.
std::uint32_t routeChangeGroups() { return RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE; }

// New and deleted entries give the same result, since it names only the table concerned and not
// what happened to it.
RouteChange classifyRouteChange(const nlmsghdr& message) {
  switch (message.nlmsg_type) {
    case RTM_NEWLINK:
    case RTM_DELLINK:
      return RouteChange::Links;
    case RTM_NEWADDR:
    case RTM_DELADDR:
      return RouteChange::Addresses;
    case RTM_NEWROUTE:
    case RTM_DELROUTE:
      return RouteChange::Routes;
    default:
      return RouteChange::None;
  }
}

}  // namespace platform::kernel
