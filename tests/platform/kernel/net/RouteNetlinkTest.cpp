/*
 * Feeds hand-built rtnetlink messages to the parsers for links, counters, addresses and routes,
 * without a socket. The parser tests fill a fixed header, append attributes through MessageBuilder
 * and compare the record, or expect an empty result when the message is of another kind,
 * incomplete or cut. Choosing the default route works on finished RouteRecord values and is tested
 * apart from parsing. The last test looks at the attribute walk itself.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>

#include "platform/kernel/net/RouteNetlink.h"
#include "tests/platform/kernel/net/MessageBuilder.h"

using namespace platform::kernel;
using testing_support::MessageBuilder;

namespace {

ifinfomsg linkHeader(int index, unsigned flags) {
  ifinfomsg header{};
  header.ifi_family = AF_UNSPEC;
  header.ifi_index = index;
  header.ifi_flags = flags;
  header.ifi_type = ARPHRD_ETHER;
  return header;
}

ifaddrmsg addressHeader(int family, int index) {
  ifaddrmsg header{};
  header.ifa_family = static_cast<unsigned char>(family);
  header.ifa_index = static_cast<unsigned>(index);
  return header;
}

// The array has room for an IPv6 address; for IPv4 only the first 4 bytes are filled and the rest
// stay zero, so callers must pass the real length along with the data. Text that does not parse
// fails the test here.
std::array<std::uint8_t, 16> bytesOf(int family, const char* text) {
  std::array<std::uint8_t, 16> bytes{};
  EXPECT_EQ(::inet_pton(family, text, bytes.data()), 1) << text;
  return bytes;
}

// A destination length of 0 makes a default route. Tables beyond one byte do not fit this header
// and need RTA_TABLE.
rtmsg routeHeader(unsigned char table, unsigned char destinationLength, unsigned char type = RTN_UNICAST) {
  rtmsg header{};
  header.rtm_family = AF_INET;
  header.rtm_table = table;
  header.rtm_dst_len = destinationLength;
  header.rtm_type = type;
  return header;
}

}  // namespace

TEST(RouteNetlink, ReadsLinksAndRejectsWhatIsNotOne) {
  MessageBuilder link(RTM_NEWLINK, linkHeader(7, IFF_UP | IFF_BROADCAST));
  // The record has no field for the MTU; the parser has to step over attributes it does not use.
  link.addText(IFLA_IFNAME, "enp3s0").add<std::uint32_t>(IFLA_MTU, 1500);
  auto record = parseLinkMessage(link.message());
  ASSERT_TRUE(record);
  EXPECT_EQ(*record, (LinkRecord{7, "enp3s0", IFF_UP | IFF_BROADCAST, ARPHRD_ETHER}));

  MessageBuilder nameless(RTM_NEWLINK, linkHeader(8, IFF_UP));
  EXPECT_FALSE(parseLinkMessage(nameless.message()));
  // This message carries a valid name, so its type alone is what gets it rejected.
  MessageBuilder deleted(RTM_DELLINK, linkHeader(7, 0));
  deleted.addText(IFLA_IFNAME, "enp3s0");
  EXPECT_FALSE(parseLinkMessage(deleted.message()));
  // A message cut inside its fixed header, and one whose attribute claims
  // more bytes than the message has.
  EXPECT_FALSE(parseLinkMessage(link.truncated(NLMSG_HDRLEN + 4)));
  MessageBuilder torn(RTM_NEWLINK, linkHeader(9, IFF_UP));
  torn.addText(IFLA_IFNAME, "eth9");
  // The cut leaves 6 bytes for attributes: a 4-byte header that claims 9 bytes (itself, "eth9" and
  // the closing null) and two letters. The name is not read in part; the link counts as nameless
  // and is rejected.
  EXPECT_FALSE(parseLinkMessage(torn.truncated(NLMSG_LENGTH(sizeof(ifinfomsg)) + 6)));
}

TEST(RouteNetlink, ReadsTheSixtyFourBitCounters) {
  if_stats_msg header{};
  header.family = AF_UNSPEC;
  header.ifindex = 3;
  rtnl_link_stats64 stats{};
  // Cut to 32 bits this would come out as 0x2345'6789.
  stats.rx_bytes = 0x1'2345'6789ULL;  // beyond 32 bits
  stats.tx_bytes = 42;
  MessageBuilder message(RTM_NEWSTATS, header);
  message.add(IFLA_STATS_LINK_64, stats);
  auto record = parseCounterMessage(message.message());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->index, 3);
  EXPECT_EQ(record->counters, (LinkCounters{0x1'2345'6789ULL, 42}));

  MessageBuilder withoutStats(RTM_NEWSTATS, header);
  EXPECT_FALSE(parseCounterMessage(withoutStats.message()));
  MessageBuilder shortStats(RTM_NEWSTATS, header);
  // Only 8 bytes where a whole rtnl_link_stats64 belongs. The parser must reject it, since reading
  // the full structure would run past the attribute.
  shortStats.add<std::uint64_t>(IFLA_STATS_LINK_64, 1);
  EXPECT_FALSE(parseCounterMessage(shortStats.message()));
}

TEST(RouteNetlink, ReadsTheInterfacesOwnAddress) {
  struct Case {
    const char* what;
    int family;
    const char* local;    // IFA_LOCAL, or null
    const char* address;  // IFA_ADDRESS, or null
    std::optional<std::string> expected;
  } cases[] = {
      {"plain IPv4", AF_INET, "192.168.1.20", "192.168.1.20", "192.168.1.20"},
      {"point-to-point: local, not the peer", AF_INET, "10.8.0.2", "10.8.0.1", "10.8.0.2"},
      {"IPv6 without local", AF_INET6, nullptr, "fe80::1", "fe80::1"},
      {"no address at all", AF_INET, nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    MessageBuilder message(RTM_NEWADDR, addressHeader(c.family, 4));
    size_t size = c.family == AF_INET ? 4 : 16;
    // The temporary array lives until the end of the statement, which is long enough because
    // addBytes copies the bytes. The peer address goes in before the local one, so taking simply
    // the first address found would fail the point-to-point case.
    if (c.address) message.addBytes(IFA_ADDRESS, bytesOf(c.family, c.address).data(), size);
    if (c.local) message.addBytes(IFA_LOCAL, bytesOf(c.family, c.local).data(), size);
    auto record = parseAddressMessage(message.message());
    if (!c.expected) {
      EXPECT_FALSE(record) << c.what;
      continue;
    }
    ASSERT_TRUE(record) << c.what;
    EXPECT_EQ(*record, (AddressRecord{4, c.family, *c.expected})) << c.what;
  }
  // An IPv6 attribute too short for an IPv6 address.
  MessageBuilder shortAddress(RTM_NEWADDR, addressHeader(AF_INET6, 4));
  // Four bytes would do for IPv4, so the length has to be checked against the family in the
  // header.
  shortAddress.addBytes(IFA_ADDRESS, bytesOf(AF_INET, "1.2.3.4").data(), 4);
  EXPECT_FALSE(parseAddressMessage(shortAddress.message()));
}

TEST(RouteNetlink, FindsTheDefaultRouteWithTheLowestMetric) {
  // The arguments are table, prefix length, interface index and metric, in that order.
  auto route = [](unsigned table, unsigned char length, int index, std::uint32_t metric, unsigned flags = 0,
                  unsigned char type = RTN_UNICAST) {
    RouteRecord r;
    r.table = table;
    r.destinationLength = length;
    r.outputIndex = index;
    r.priority = metric;
    r.flags = flags;
    r.type = type;
    return r;
  };
  // 0 means that there is no default route; real interface indexes start at 1.
  EXPECT_EQ(defaultRouteInterface({}), 0);
  // Interface 2 has the lowest metric, but its prefix length of 24 makes it no default route. Of
  // the two that are left, metric 100 beats 600, which gives interface 4.
  EXPECT_EQ(defaultRouteInterface(
                {route(RT_TABLE_MAIN, 24, 2, 0), route(RT_TABLE_MAIN, 0, 3, 600), route(RT_TABLE_MAIN, 0, 4, 100)}),
            4);
  // Other tables, unusable next hops and routes without an interface are
  // passed over.
  EXPECT_EQ(defaultRouteInterface({route(RT_TABLE_LOCAL, 0, 5, 0), route(RT_TABLE_MAIN, 0, 6, 0, RTNH_F_LINKDOWN),
                                   route(RT_TABLE_MAIN, 0, 7, 0, RTNH_F_DEAD),
                                   route(RT_TABLE_MAIN, 0, 0, 0, 0, RTN_UNREACHABLE), route(RT_TABLE_MAIN, 0, 8, 50)}),
            8);
  // Equal metrics: the first one.
  EXPECT_EQ(defaultRouteInterface({route(RT_TABLE_MAIN, 0, 9, 10), route(RT_TABLE_MAIN, 0, 10, 10)}), 9);
}

TEST(RouteNetlink, ReadsRoutesAndTheirFirstUsableNextHop) {
  MessageBuilder single(RTM_NEWROUTE, routeHeader(RT_TABLE_MAIN, 0));
  // A single next hop comes as a plain RTA_OIF attribute, unlike the multipath form further down.
  single.add<std::int32_t>(RTA_OIF, 3).add<std::uint32_t>(RTA_PRIORITY, 100);
  auto route = parseRouteMessage(single.message());
  ASSERT_TRUE(route);
  EXPECT_EQ(route->outputIndex, 3);
  EXPECT_EQ(route->priority, 100u);
  EXPECT_EQ(route->table, unsigned{RT_TABLE_MAIN});

  // A table number beyond 255 comes in RTA_TABLE.
  MessageBuilder bigTable(RTM_NEWROUTE, routeHeader(RT_TABLE_COMPAT, 0));
  // The header's table field is one byte and holds only RT_TABLE_COMPAT, so the attribute has to
  // take precedence over it.
  bigTable.add<std::uint32_t>(RTA_TABLE, 1000).add<std::int32_t>(RTA_OIF, 3);
  EXPECT_EQ(parseRouteMessage(bigTable.message())->table, 1000u);

  // Multipath: the first hop is down, the second carries the route.
  rtnexthop hops[2]{};
  // The length covers the bare hop without attributes of its own. A reader advances by this
  // length, so the second hop must start right behind the first, as it does in the array.
  hops[0].rtnh_len = sizeof(rtnexthop);
  hops[0].rtnh_flags = RTNH_F_LINKDOWN;
  hops[0].rtnh_ifindex = 5;
  hops[1].rtnh_len = sizeof(rtnexthop);
  hops[1].rtnh_ifindex = 6;
  MessageBuilder multipath(RTM_NEWROUTE, routeHeader(RT_TABLE_MAIN, 0));
  multipath.addBytes(RTA_MULTIPATH, hops, sizeof hops);
  // Taking the first hop without looking at its flags would give 5.
  EXPECT_EQ(parseRouteMessage(multipath.message())->outputIndex, 6);

  // The table and prefix length match the accepted route above; only the family differs, and that
  // is enough for a rejection.
  rtmsg ipv6 = routeHeader(RT_TABLE_MAIN, 0);
  ipv6.rtm_family = AF_INET6;
  MessageBuilder other(RTM_NEWROUTE, ipv6);
  EXPECT_FALSE(parseRouteMessage(other.message()));
}

TEST(RouteNetlink, AttributesStopAtAMalformedLength) {
  MessageBuilder message(RTM_NEWLINK, linkHeader(1, 0));
  message.add<std::uint32_t>(IFLA_MTU, 1500);
  // An attribute that says it is shorter than its own header ends the walk:
  // what follows it is not read.
  nlattr bogus{2, IFLA_IFNAME};
  // The IFLA_QDISC attribute is well formed. It is missing below only because the walk ended at
  // the 2-byte length before it, which is less than the 4 bytes of an attribute header.
  message.addRaw(&bogus, sizeof bogus).addText(IFLA_QDISC, "noqueue");
  // The header size tells the walk where the attributes begin behind the netlink header.
  auto attributes = Attributes::ofMessage(message.message(), sizeof(ifinfomsg), IFLA_MAX);
  EXPECT_EQ(attributes.value<std::uint32_t>(IFLA_MTU), 1500u);
  EXPECT_FALSE(attributes.has(IFLA_IFNAME));
  EXPECT_FALSE(attributes.value<std::uint64_t>(IFLA_MTU));  // too short for the type
  EXPECT_FALSE(attributes.text(IFLA_QDISC));
}
