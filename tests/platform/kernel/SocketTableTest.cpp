/*
 * Checks the socket table reader on captured tables, on a literal table with broken lines, and on
 * the running kernel. The entries carry ports in host order and addresses as raw bytes, so the
 * tests pick a socket by its pair of ports and turn its address into text to compare it. The live
 * test opens a loopback connection and requires that the two ways of reading, read and
 * readProcTable, describe the same sockets.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/kernel/sock/SocketTable.h"
#include "tests/platform/kernel/Fixtures.h"

using namespace platform::kernel;

namespace {

// Handles IPv6 too, despite the name: the entry's family selects the conversion, and the buffer is
// sized for the longer IPv6 text.
std::string ipv4Text(const SocketEntry& e, bool remote) {
  char text[INET6_ADDRSTRLEN];
  const auto& address = remote ? e.remoteAddress : e.localAddress;
  if (e.family == SocketFamily::ipv4) return inet_ntop(AF_INET, address.data(), text, sizeof text);
  return inet_ntop(AF_INET6, address.data(), text, sizeof text);
}

// Returns the first match or null. The pointer refers into the given vector, so it is valid only
// while that vector lives unchanged. A remote port of 0 finds listeners and unconnected sockets.
const SocketEntry* find(const std::vector<SocketEntry>& entries, uint16_t local, uint16_t remote) {
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](auto& e) { return e.localPort == local && e.remotePort == remote; });
  return it == entries.end() ? nullptr : &*it;
}

}  // namespace

TEST(SocketTable, ParsesTheCapturedTextTables) {
  SocketTableReader reader(kernel_fixtures::machine());
  auto tcp = reader.read(SocketProtocol::tcp, SocketFamily::ipv4);
  ASSERT_TRUE(tcp.has_value());
  // Listener 127.0.0.1:47001 and the connection to it, in both directions.
  auto* listener = find(*tcp, 47001, 0);
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(listener->state, static_cast<uint8_t>(TcpState::listen));
  EXPECT_EQ(ipv4Text(*listener, false), "127.0.0.1");
  EXPECT_TRUE(listener->remoteIsUnspecified());
  EXPECT_GT(listener->inode, 0u);
  auto established = std::count_if(tcp->begin(), tcp->end(), [](auto& e) {
    return e.state == static_cast<uint8_t>(TcpState::established) && (e.localPort == 47001 || e.remotePort == 47001);
  });
  // Both ends of the connection are on the captured machine, so it appears twice: once with 47001
  // as the local port and once as the remote one.
  EXPECT_EQ(established, 2);

  // The state filter is applied while parsing.
  auto onlyEstablished = reader.read(SocketProtocol::tcp, SocketFamily::ipv4, stateBit(TcpState::established));
  ASSERT_TRUE(onlyEstablished.has_value());
  EXPECT_TRUE(std::all_of(onlyEstablished->begin(), onlyEstablished->end(),
                          [](auto& e) { return e.state == static_cast<uint8_t>(TcpState::established); }));
  EXPECT_EQ(reader.count(SocketProtocol::tcp, SocketFamily::ipv4, stateBit(TcpState::established)),
            onlyEstablished->size());

  // IPv6: the ::1 connection and the IPv4-mapped one of the dual-stack listener.
  auto tcp6 = reader.read(SocketProtocol::tcp, SocketFamily::ipv6, stateBit(TcpState::established));
  ASSERT_TRUE(tcp6.has_value());
  // The checks in the loop run only when an entry with the right port turns up, so these flags
  // make a missing entry fail the test instead of passing unnoticed.
  bool sawPlain = false, sawMapped = false;
  for (auto& e : *tcp6) {
    if (e.localPort == 47003) {
      sawMapped = true;
      EXPECT_TRUE(e.isIPv4Mapped());
      EXPECT_EQ(ipv4Text(e, true), "::ffff:127.0.0.1");
      auto v4 = e.remoteIPv4();
      // The extra parentheses keep the macro from taking the commas inside the braces as
      // separators between its arguments.
      EXPECT_EQ((std::array<uint8_t, 4>{127, 0, 0, 1}), v4);
    }
    if (e.localPort == 47002) {
      sawPlain = true;
      EXPECT_FALSE(e.isIPv4Mapped());
      EXPECT_EQ(ipv4Text(e, true), "::1");
    }
  }
  EXPECT_TRUE(sawPlain);
  EXPECT_TRUE(sawMapped);

  // UDP: an unbound-remote socket (state close) and a connected one.
  auto udp = reader.read(SocketProtocol::udp, SocketFamily::ipv4);
  ASSERT_TRUE(udp.has_value());
  auto* open = find(*udp, 47004, 0);
  ASSERT_NE(open, nullptr);
  // The kernel reports UDP sockets with the TCP state numbers, which is why a TcpState is compared
  // here.
  EXPECT_EQ(open->state, static_cast<uint8_t>(TcpState::close));
  auto* connected = find(*udp, 47005, 53);
  ASSERT_NE(connected, nullptr);
  EXPECT_EQ(ipv4Text(*connected, true), "127.0.0.1");
  auto udp6 = reader.read(SocketProtocol::udp, SocketFamily::ipv6);
  ASSERT_TRUE(udp6.has_value());
  EXPECT_NE(find(*udp6, 47006, 0), nullptr);
}

TEST(SocketTable, SkipsMalformedLinesAndMissingTables) {
  std::string text =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 99 1\n"
      "   1: 0100007F:ZZZZ 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1\n"
      "   2: 0100007F 00000000:0000 0A\n"
      "   3: 0100007F:0051 00000000:0000\n"
      "garbage\n"
      "   4: 0100007F:10000 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 1\n";
  auto entries = SocketTableReader::parseProcTable(text, SocketFamily::ipv4);
  ASSERT_EQ(entries.size(), 1u);
  // Ports are written in hexadecimal, so 0050 is 80, while the uid and the inode in the eighth and
  // tenth columns are decimal.
  EXPECT_EQ(entries[0].localPort, 80);
  EXPECT_EQ(entries[0].uid, 1000u);
  EXPECT_EQ(entries[0].inode, 99u);
  EXPECT_TRUE(SocketTableReader::parseProcTable("", SocketFamily::ipv6).empty());

  // An empty text parsed to an empty list above, but a table that cannot be opened gives no value,
  // so callers can tell no sockets from no answer.
  SocketTableReader nowhere("/nonexistent-root");
  EXPECT_FALSE(nowhere.read(SocketProtocol::tcp, SocketFamily::ipv4).has_value());
  EXPECT_FALSE(nowhere.count(SocketProtocol::udp, SocketFamily::ipv6).has_value());
}

TEST(SocketTable, LiveTablesShowLoopbackSocketsInBothReadings) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  // The port stays zero, so bind lets the kernel choose a free one, and getsockname then writes it
  // back into this structure for connect to use.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The kernel completes the handshake from the listen queue, so this blocking connect returns
  // before accept is called and one thread can play both sides.
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  int accepted = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  sockaddr_in clientAddress{};
  // getsockname reads the length as the buffer size and overwrites it with the size used, so it is
  // set again before the next call.
  length = sizeof clientAddress;
  ::getsockname(client, reinterpret_cast<sockaddr*>(&clientAddress), &length);
  // The socket calls give ports in network order, and the table entries hold them in host order.
  uint16_t serverPort = ntohs(address.sin_port), clientPort = ntohs(clientAddress.sin_port);

  // All three sockets stay open until the last reading is done, since closing one would change its
  // state or remove it from the tables.
  SocketTableReader live;
  auto mask = stateBit(TcpState::established);
  auto fromKernel = live.read(SocketProtocol::tcp, SocketFamily::ipv4, mask);
  auto fromText = live.readProcTable(SocketProtocol::tcp, SocketFamily::ipv4, mask);
  ASSERT_TRUE(fromKernel && fromText);
  for (auto* entries : {&*fromKernel, &*fromText}) {
    auto* outbound = find(*entries, clientPort, serverPort);
    // The accepted socket is the same connection seen from the other end, with the two ports
    // swapped.
    auto* inbound = find(*entries, serverPort, clientPort);
    ASSERT_TRUE(outbound && inbound);
    EXPECT_EQ(ipv4Text(*outbound, true), "127.0.0.1");
    EXPECT_EQ(outbound->state, static_cast<uint8_t>(TcpState::established));
    EXPECT_EQ(find(*entries, serverPort, 0), nullptr);  // the listener is filtered out
  }
  // These lookups repeat the ones in the loop, whose assertion ends the test on a missing entry,
  // so neither pointer is null here.
  auto* kernelEntry = find(*fromKernel, clientPort, serverPort);
  auto* textEntry = find(*fromText, clientPort, serverPort);
  EXPECT_EQ(kernelEntry->inode, textEntry->inode);
  EXPECT_EQ(kernelEntry->localAddress, textEntry->localAddress);
  EXPECT_EQ(kernelEntry->uid, textEntry->uid);
  // The listener was absent under the established mask; asking for the listen state has to bring
  // it back.
  auto listening = live.read(SocketProtocol::tcp, SocketFamily::ipv4, stateBit(TcpState::listen));
  ASSERT_TRUE(listening.has_value());
  EXPECT_NE(find(*listening, serverPort, 0), nullptr);
  ::close(accepted);
  ::close(client);
  ::close(listener);
}
