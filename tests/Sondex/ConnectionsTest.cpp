#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Sondex/Connections/ConnectionsController.h"
#include "tests/platform/kernel/Fixtures.h"
#include "tests/support/LoopbackSockets.h"

using namespace Sondex;

namespace {

const NetworkConnection* findRow(const std::vector<NetworkConnection>& rows, NetworkProtocol protocol,
                                 std::optional<uint16_t> local, std::optional<uint16_t> foreign) {
  auto it = std::find_if(rows.begin(), rows.end(), [&](const NetworkConnection& row) {
    return row.networkProtocol == protocol && row.localPort == local && row.foreignPort == foreign;
  });
  return it == rows.end() ? nullptr : &*it;
}

// A lookup the test answers by hand, counting the calls.
struct ManualLookup {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  std::optional<std::string> answer;
  std::atomic<int> calls{0};

  NameCache::HostLookup function() {
    return [this](const NameCache::IPv4Address&) {
      ++calls;
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return released; });
      return answer;
    };
  }
  void release(std::optional<std::string> name) {
    std::lock_guard lock(mutex);
    if (released) return;
    answer = std::move(name);
    released = true;
    changed.notify_all();
  }
  // Lets a waiting lookup finish when the test ends early, so the cache can stop.
  struct ReleaseAtEnd {
    ManualLookup& lookup;
    ~ReleaseAtEnd() { lookup.release(std::nullopt); }
  };
};

template <typename Predicate>
bool eventually(Predicate predicate) {
  for (int i = 0; i < 500; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return predicate();
}

}  // namespace

TEST(Connections, RowsFromTheCapturedTables) {
  auto names = std::make_shared<NameCache>([](const NameCache::IPv4Address&) { return std::optional<std::string>(); });
  ConnectionsController controller(kernel_fixtures::machine(), names);
  auto rows = controller.connections(false, true);
  EXPECT_EQ(controller.count(), rows.size());

  // TCP rows come first and are all established: the listener on 47001 and
  // the connections in TIME_WAIT are not rows.
  auto firstUdp =
      std::find_if(rows.begin(), rows.end(), [](auto& row) { return row.networkProtocol == NetworkProtocol::udp; });
  EXPECT_TRUE(std::all_of(firstUdp, rows.end(), [](auto& row) { return row.networkProtocol == NetworkProtocol::udp; }));
  EXPECT_EQ(findRow(rows, NetworkProtocol::tcp, 47001, std::nullopt), nullptr);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](auto& row) { return row.localPort == 42675; }), 0);

  // Both ends of the IPv4 connection, with the numeric foreign host.
  const NetworkConnection* server = nullptr;
  for (auto& row : rows) {
    if (row.networkProtocol == NetworkProtocol::tcp && row.localPort == 47001) server = &row;
  }
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->internetProtocol, InternetProtocol::ipv4);
  EXPECT_EQ(server->foreign, "127.0.0.1");
  ASSERT_TRUE(server->foreignPort.has_value());
  const NetworkConnection* client = findRow(rows, NetworkProtocol::tcp, server->foreignPort, 47001);
  ASSERT_NE(client, nullptr);
  EXPECT_FALSE(client->isEmpty());
  EXPECT_FALSE(client->local.has_value());
  EXPECT_FALSE(client->localProtocol.has_value());
  EXPECT_FALSE(client->foreignProtocol.has_value());

  // The IPv4 connection accepted by a dual-stack listener counts as IPv4.
  auto mapped = std::find_if(rows.begin(), rows.end(), [](auto& row) { return row.localPort == 47003; });
  ASSERT_NE(mapped, rows.end());
  EXPECT_EQ(mapped->internetProtocol, InternetProtocol::ipv4);
  EXPECT_EQ(mapped->foreign, "127.0.0.1");

  // The two ends of the ::1 connection: the protocol only.
  auto emptyTcp = std::count_if(rows.begin(), rows.end(), [](auto& row) {
    return row.networkProtocol == NetworkProtocol::tcp && row.isEmpty() && !row.internetProtocol && !row.foreign;
  });
  EXPECT_EQ(emptyTcp, 2);

  // UDP: an unconnected socket has its local port only; the connected one its
  // foreign end with the UDP service name; the IPv6 one its protocol only.
  auto* open = findRow(rows, NetworkProtocol::udp, 47004, std::nullopt);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->internetProtocol, InternetProtocol::ipv4);
  EXPECT_FALSE(open->foreign.has_value());
  EXPECT_FALSE(open->communicationProtocol.has_value());
  auto* connected = findRow(rows, NetworkProtocol::udp, 47005, 53);
  ASSERT_NE(connected, nullptr);
  EXPECT_EQ(connected->foreign, "127.0.0.1");
  EXPECT_EQ(connected->communicationProtocol, "domain");
  EXPECT_EQ(std::count_if(firstUdp, rows.end(), [](auto& row) { return row.isEmpty(); }), 1);

  // Without service names no row has one.
  auto plain = controller.connections(false, false);
  EXPECT_EQ(plain.size(), rows.size());
  EXPECT_TRUE(
      std::none_of(plain.begin(), plain.end(), [](auto& row) { return row.communicationProtocol.has_value(); }));
}

TEST(Connections, MissingTablesGiveNoRows) {
  ConnectionsController controller("/nonexistent-root", std::make_shared<NameCache>());
  EXPECT_TRUE(controller.connections(true, true).empty());
  EXPECT_EQ(controller.count(), 0u);
  std::vector<NetworkConnection> rows;
  ConnectionsController(kernel_fixtures::machine(), std::make_shared<NameCache>())
      .readTable("icmp", NetworkProtocol::tcp, false, false, rows);
  EXPECT_TRUE(rows.empty());
}

TEST(Connections, HostNamesNeverWaitForTheNameService) {
  ManualLookup lookup;
  auto names = std::make_shared<NameCache>(lookup.function());
  ManualLookup::ReleaseAtEnd releaseAtEnd{lookup};
  ConnectionsController controller(kernel_fixtures::machine(), names);

  // The first listing answers at once with numeric hosts; one lookup per address.
  auto first = controller.connections(true, false);
  auto* row = findRow(first, NetworkProtocol::udp, 47005, 53);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->foreign, "127.0.0.1");
  controller.connections(true, false);
  EXPECT_TRUE(eventually([&] { return lookup.calls == 1; }));

  lookup.release("loopback.test");
  EXPECT_TRUE(eventually([&] {
    auto rows = controller.connections(true, false);
    auto* r = findRow(rows, NetworkProtocol::udp, 47005, 53);
    return r && r->foreign == "loopback.test";
  }));
  EXPECT_EQ(lookup.calls, 1);
  // Without host names the numeric form is shown even when a name is known.
  auto numeric = controller.connections(false, false);
  EXPECT_EQ(findRow(numeric, NetworkProtocol::udp, 47005, 53)->foreign, "127.0.0.1");
}

TEST(NameCache, FailedLookupsShowTheAddressAndServicesFollowTheProtocol) {
  auto names = std::make_shared<NameCache>([](const NameCache::IPv4Address&) { return std::optional<std::string>(); });
  NameCache::IPv4Address address{10, 1, 2, 3};
  EXPECT_FALSE(names->hostName(address).has_value());
  EXPECT_TRUE(eventually([&] { return names->hostName(address) == "10.1.2.3"; }));

  struct Case {
    uint16_t port;
    bool udp;
    const char* name;
  } cases[] = {{53, false, "domain"}, {53, true, "domain"}, {514, false, "shell"}, {514, true, "syslog"},
               {68, true, "bootpc"},  {68, false, "68"},    {443, false, "https"}, {47999, true, "47999"}};
  for (auto& c : cases) EXPECT_EQ(names->serviceName(c.port, c.udp), c.name) << c.port << (c.udp ? "/udp" : "/tcp");
}

TEST(NameCache, KeepsAtMostItsCapacity) {
  std::atomic<int> calls{0};
  auto names = std::make_shared<NameCache>(
      [&](const NameCache::IPv4Address& a) {
        ++calls;
        return std::optional<std::string>("host" + std::to_string(a[3]));
      },
      2);
  for (uint8_t i = 1; i <= 3; ++i) {
    NameCache::IPv4Address address{10, 0, 0, i};
    names->hostName(address);
    ASSERT_TRUE(eventually([&] { return names->hostName(address).has_value(); }));
  }
  EXPECT_EQ(calls, 3);
  // The oldest entry was dropped and is looked up again.
  EXPECT_FALSE(names->hostName({10, 0, 0, 1}).has_value());
  EXPECT_TRUE(eventually([&] { return calls == 4; }));
  EXPECT_EQ(names->hostName({10, 0, 0, 3}), "host3");
}

TEST(Connections, FindsRealLoopbackSockets) {
  testing_support::LoopbackSockets sockets;
  uint16_t server = sockets.listenTcp();
  uint16_t client = sockets.connectTcp(server);
  uint16_t udpOpen = sockets.udp();
  uint16_t udpServer = sockets.udp();
  uint16_t udpClient = sockets.udp(false, udpServer);
  uint16_t syslogClient = sockets.udp(false, 514);
  bool ipv6 = testing_support::LoopbackSockets::ipv6LoopbackAvailable();
  uint16_t server6 = 0, client6 = 0;
  if (ipv6) {
    server6 = sockets.listenTcp(true);
    client6 = sockets.connectTcp(server6, true);
  }

  ConnectionsController controller;
  auto rows = controller.connections(false, true);
  auto* outbound = findRow(rows, NetworkProtocol::tcp, client, server);
  auto* inbound = findRow(rows, NetworkProtocol::tcp, server, client);
  ASSERT_NE(outbound, nullptr);
  ASSERT_NE(inbound, nullptr);
  EXPECT_EQ(outbound->foreign, "127.0.0.1");
  EXPECT_EQ(outbound->internetProtocol, InternetProtocol::ipv4);
  // The listener is not established: not a row.
  EXPECT_EQ(findRow(rows, NetworkProtocol::tcp, server, std::nullopt), nullptr);

  auto* open = findRow(rows, NetworkProtocol::udp, udpOpen, std::nullopt);
  ASSERT_NE(open, nullptr);
  EXPECT_FALSE(open->foreign.has_value());
  auto* connected = findRow(rows, NetworkProtocol::udp, udpClient, udpServer);
  ASSERT_NE(connected, nullptr);
  EXPECT_EQ(connected->foreign, "127.0.0.1");
  auto* syslog = findRow(rows, NetworkProtocol::udp, syslogClient, 514);
  ASSERT_NE(syslog, nullptr);
  EXPECT_EQ(syslog->communicationProtocol, "syslog");

  if (ipv6) {
    // Pure IPv6 connections appear as rows with their protocol only.
    EXPECT_EQ(findRow(rows, NetworkProtocol::tcp, client6, server6), nullptr);
    EXPECT_GE(std::count_if(rows.begin(), rows.end(),
                            [](auto& row) { return row.networkProtocol == NetworkProtocol::tcp && row.isEmpty(); }),
              2);
  }

  // Host names are looked up in the background; the loopback address has a
  // name wherever the hosts file gives it one.
  std::string expected = NameCache::lookupHostName({127, 0, 0, 1}).value_or("127.0.0.1");
  EXPECT_TRUE(eventually([&] {
    auto named = controller.connections(true, false);
    auto* row = findRow(named, NetworkProtocol::tcp, client, server);
    return row && row->foreign == expected;
  }));

  // count sees what connections sees (other programs may open sockets meanwhile).
  EXPECT_GE(controller.count() + 8, rows.size());
  EXPECT_LE(controller.count(), rows.size() + 8);

  // Closed sockets are gone from the next listing.
  sockets.abortAll();
  auto after = controller.connections(false, false);
  EXPECT_EQ(findRow(after, NetworkProtocol::tcp, client, server), nullptr);
  EXPECT_EQ(findRow(after, NetworkProtocol::udp, udpOpen, std::nullopt), nullptr);
}
