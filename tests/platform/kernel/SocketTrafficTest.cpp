// The readers the helper program measures with: TCP byte counters from the
// socket diagnostics, and the socket inodes a process holds. The tests on the
// live kernel run in a network namespace of their own (as root), so the
// tables and the announcements of sockets' ends hold only their sockets.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "platform/kernel/proc/ProcessSockets.h"
#include "platform/kernel/sock/SocketTable.h"
#include "tests/support/Eventually.h"
#include "tests/support/LoopbackSockets.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/TempFolder.h"

using namespace platform::kernel;
namespace fs = std::filesystem;

namespace {

// The socket of this process with the given local port, from a fresh dump.
std::optional<SocketEntry> tcpSocket(std::uint16_t localPort, SocketFamily family = SocketFamily::ipv4) {
  auto entries = SocketTableReader().readTcpBytes(stateBit(TcpState::established));
  if (!entries) return std::nullopt;
  for (const auto& e : *entries) {
    if (e.localPort == localPort && e.family == family) return e;
  }
  return std::nullopt;
}

void writeAll(int fd, std::size_t bytes) {
  std::string chunk(std::min<std::size_t>(bytes, 65536), 'x');
  while (bytes > 0) {
    ssize_t n = ::send(fd, chunk.data(), std::min(bytes, chunk.size()), 0);
    ASSERT_GT(n, 0);
    bytes -= static_cast<std::size_t>(n);
  }
}

void readAll(int fd, std::size_t bytes) {
  char buffer[65536];
  while (bytes > 0) {
    ssize_t n = ::recv(fd, buffer, std::min(bytes, sizeof buffer), 0);
    ASSERT_GT(n, 0);
    bytes -= static_cast<std::size_t>(n);
  }
}

// A connected pair on loopback, both ends in this process.
struct Pair {
  int listener = -1, client = -1, server = -1;
  std::uint16_t clientPort = 0, serverPort = 0;
  explicit Pair(bool ipv6) {
    int family = ipv6 ? AF_INET6 : AF_INET;
    sockaddr_storage address{};
    socklen_t length = ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (ipv6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&address);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&address);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    listener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    client = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), length);
    server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    serverPort = port(server);
    clientPort = port(client);
  }
  ~Pair() {
    for (int fd : {listener, client, server}) ::close(fd);
  }
  static std::uint16_t port(int fd) {
    sockaddr_storage a{};
    socklen_t l = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
    return ntohs(a.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&a)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&a)->sin_port);
  }
};

// Waits until the client's counters show at least the bytes (acknowledgements
// arrive a moment after the data).
std::optional<SocketEntry> waitForBytes(std::uint16_t port, SocketFamily family, std::uint64_t sent) {
  std::optional<SocketEntry> e;
  testing_support::eventually([&] {
    e = tcpSocket(port, family);
    return e && e->bytesSent && *e->bytesSent >= sent;
  });
  return e;
}

}  // namespace

TEST(SocketTraffic, TcpCountersShowThePayloadEachWayWithinTheHandshake) {
  testing_support::OwnNetwork network;
  if (!network.enter()) GTEST_SKIP() << "no network namespace for this test: " << network.whyNot();
  for (bool ipv6 : {false, true}) {
    if (ipv6 && !testing_support::LoopbackSockets::ipv6LoopbackAvailable()) continue;
    SCOPED_TRACE(ipv6 ? "IPv6" : "IPv4");
    auto family = ipv6 ? SocketFamily::ipv6 : SocketFamily::ipv4;
    Pair pair(ipv6);
    ASSERT_GE(pair.server, 0);
    constexpr std::size_t up = 300'000, down = 12'345;
    writeAll(pair.client, up);
    readAll(pair.server, up);
    writeAll(pair.server, down);
    readAll(pair.client, down);

    auto client = waitForBytes(pair.clientPort, family, up);
    auto server = waitForBytes(pair.serverPort, family, down);
    ASSERT_TRUE(client && server);
    ASSERT_TRUE(client->bytesSent && client->bytesReceived);
    // The SYN counts as one byte at most.
    EXPECT_GE(*client->bytesSent, up);
    EXPECT_LE(*client->bytesSent, up + 1);
    EXPECT_GE(*client->bytesReceived, down);
    EXPECT_LE(*client->bytesReceived, down + 1);
    EXPECT_GE(*server->bytesSent, down);
    EXPECT_LE(*server->bytesSent, down + 1);
    EXPECT_NE(client->cookie, 0u);
    EXPECT_NE(client->cookie, server->cookie);
    EXPECT_EQ(client->uid, ProcessSocketReader::currentUser());
    EXPECT_NE(client->inode, 0u);
  }
}

TEST(SocketTraffic, ByteCountersComeOnlyFromTheLiveKernel) {
  testing_support::OwnNetwork network;
  if (!network.enter()) GTEST_SKIP() << "no network namespace for this test: " << network.whyNot();
  testing_support::TempFolder root;
  EXPECT_FALSE(SocketTableReader(root.path().string()).readTcpBytes().has_value());
  // The plain reading carries no counters.
  Pair pair(false);
  auto plain = SocketTableReader().read(SocketProtocol::tcp, SocketFamily::ipv4);
  ASSERT_TRUE(plain.has_value());
  for (const auto& e : *plain) EXPECT_FALSE(e.bytesSent.has_value());
}

TEST(ProcessSockets, ThisProcessHoldsTheInodesTheSocketTableShows) {
  testing_support::OwnNetwork network;
  if (!network.enter()) GTEST_SKIP() << "no network namespace for this test: " << network.whyNot();
  Pair pair(false);
  auto client = tcpSocket(pair.clientPort);
  auto server = tcpSocket(pair.serverPort);
  ASSERT_TRUE(client && server);
  ProcessSocketReader reader;
  auto inodes = reader.socketInodes(::getpid());
  ASSERT_TRUE(inodes.has_value());
  EXPECT_NE(std::find(inodes->begin(), inodes->end(), client->inode), inodes->end());
  EXPECT_NE(std::find(inodes->begin(), inodes->end(), server->inode), inodes->end());
  EXPECT_EQ(reader.owner(::getpid()), ProcessSocketReader::currentUser());
  EXPECT_FALSE(reader.socketInodes(0x7ffffff0).has_value());
  EXPECT_FALSE(reader.owner(0x7ffffff0).has_value());
}

TEST(ProcessSockets, ReadsOnlySocketLinksOfAFixtureTree) {
  testing_support::TempFolder root;
  fs::path fd = root.path() / "proc" / "42" / "fd";
  fs::create_directories(fd);
  fs::create_symlink("socket:[1001]", fd / "3");
  fs::create_symlink("/dev/null", fd / "0");
  fs::create_symlink("pipe:[77]", fd / "4");
  fs::create_symlink("socket:[1002]", fd / "5");
  fs::create_symlink("socket:[]", fd / "6");
  std::ofstream(fd / "7") << "socket:[1003]";  // not a link
  auto inodes = ProcessSocketReader(root.path().string()).socketInodes(42);
  ASSERT_TRUE(inodes.has_value());
  std::sort(inodes->begin(), inodes->end());
  EXPECT_EQ(*inodes, (std::vector<std::uint64_t>{1001, 1002}));

  struct Case {
    const char* link;
    std::optional<std::uint64_t> inode;
  } cases[] = {{"socket:[5]", 5},
               {"socket:[18446744073709551615]", UINT64_MAX},
               {"socket:[x]", std::nullopt},
               {"socket:[18446744073709551616]", std::nullopt},
               {"socket:5", std::nullopt},
               {"anon_inode:[eventfd]", std::nullopt},
               {"socket:[5] ", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ProcessSocketReader::socketInode(c.link), c.inode) << c.link;
}

namespace {

// Closes both ends at once with a reset, so that neither lingers in
// time-wait.
void abortPair(Pair& pair) {
  linger off{1, 0};
  for (int* fd : {&pair.client, &pair.server}) {
    ::setsockopt(*fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    ::close(*fd);
    *fd = -1;
  }
}

}  // namespace

TEST(SocketTraffic, LookupsGiveEachKnownSocketAsItIsNowAndNothingForOneThatIsGone) {
  testing_support::OwnNetwork network;
  if (!network.enter()) GTEST_SKIP() << "no network namespace for this test: " << network.whyNot();
  // More sockets than go to the kernel in one batch, of both families.
  const bool ipv6 = testing_support::LoopbackSockets::ipv6LoopbackAvailable();
  std::vector<std::unique_ptr<Pair>> pairs;
  for (int i = 0; i < 70; ++i) pairs.push_back(std::make_unique<Pair>(ipv6 && i % 3 == 0));
  SocketTableReader reader;
  auto dumped = reader.readTcpBytes(stateBit(TcpState::established));
  ASSERT_TRUE(dumped.has_value());
  auto ours = [&](const Pair& pair, const SocketEntry& e) {
    return (e.localPort == pair.clientPort && e.remotePort == pair.serverPort) ||
           (e.localPort == pair.serverPort && e.remotePort == pair.clientPort);
  };
  std::vector<SocketEntry> known;
  for (const auto& e : *dumped) {
    if (std::any_of(pairs.begin(), pairs.end(), [&](const auto& pair) { return ours(*pair, e); })) known.push_back(e);
  }
  ASSERT_EQ(known.size(), 2 * pairs.size());

  // Bytes moved after the dump show in the lookups; the first pair goes.
  constexpr std::size_t moved = 70'000;
  writeAll(pairs[1]->client, moved);
  readAll(pairs[1]->server, moved);
  abortPair(*pairs[0]);
  const std::size_t sender = static_cast<std::size_t>(
      std::find_if(known.begin(), known.end(), [&](const auto& e) { return e.localPort == pairs[1]->clientPort; }) -
      known.begin());
  ASSERT_LT(sender, known.size());
  std::optional<std::vector<std::optional<SocketEntry>>> found;
  testing_support::eventually([&] {  // until the acknowledgement has come
    found = reader.lookUpTcpBytes(known);
    if (!found || found->size() != known.size()) return true;
    const auto& now = (*found)[sender];
    return now && now->bytesSent && *now->bytesSent >= moved;
  });
  ASSERT_TRUE(found.has_value());
  ASSERT_EQ(found->size(), known.size());
  for (std::size_t i = 0; i < known.size(); ++i) {
    const SocketEntry& was = known[i];
    const auto& now = (*found)[i];
    SCOPED_TRACE(std::to_string(was.localPort) + " -> " + std::to_string(was.remotePort));
    if (ours(*pairs[0], was)) {
      EXPECT_FALSE(now.has_value());
      continue;
    }
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->cookie, was.cookie);
    EXPECT_EQ(now->family, was.family);
    EXPECT_EQ(now->localPort, was.localPort);
    EXPECT_EQ(now->inode, was.inode);
    EXPECT_EQ(now->state, static_cast<std::uint8_t>(TcpState::established));
    ASSERT_TRUE(now->bytesSent && now->bytesReceived);
    std::uint64_t sent = was.localPort == pairs[1]->clientPort ? moved : 0;
    std::uint64_t received = was.localPort == pairs[1]->serverPort ? moved : 0;
    // The SYN counts as one byte at most.
    EXPECT_GE(*now->bytesSent, sent);
    EXPECT_LE(*now->bytesSent, sent + 1);
    EXPECT_GE(*now->bytesReceived, received);
    EXPECT_LE(*now->bytesReceived, received + 1);
  }

  // A socket with the same addresses but another cookie is not the one asked for.
  std::vector<SocketEntry> stale{known.back()};
  stale[0].cookie ^= 0x5a5a;
  auto again = reader.lookUpTcpBytes(stale);
  ASSERT_TRUE(again.has_value());
  ASSERT_EQ(again->size(), 1u);
  EXPECT_FALSE((*again)[0].has_value());
  EXPECT_EQ(reader.lookUpTcpBytes({}).value_or(std::vector<std::optional<SocketEntry>>(1)).size(), 0u);

  // Below another root there is nothing to look up.
  testing_support::TempFolder root;
  EXPECT_FALSE(SocketTableReader(root.path().string()).lookUpTcpBytes(known).has_value());
}

TEST(SocketTraffic, TcpCountersMoveWithANewConnectionAndItsSegments) {
  testing_support::OwnNetwork network;
  if (!network.enter()) GTEST_SKIP() << "no network namespace for this test: " << network.whyNot();
  SocketTableReader reader;
  auto before = reader.tcpCounters();
  ASSERT_TRUE(before.has_value());
  Pair pair(false);
  writeAll(pair.client, 1000);
  readAll(pair.server, 1000);
  auto after = reader.tcpCounters();
  ASSERT_TRUE(after.has_value());
  EXPECT_GE(after->activeOpens, before->activeOpens + 1);
  EXPECT_GE(after->passiveOpens, before->passiveOpens + 1);
  // The handshake's three segments and the data, each way over loopback.
  EXPECT_GE(after->inSegments, before->inSegments + 3);
  EXPECT_GE(after->outSegments, before->outSegments + 3);

  // The text as the kernel writes it (MaxConn is -1); a text without one of
  // the counters gives nothing.
  constexpr std::string_view names =
      "Tcp: RtoAlgorithm RtoMin RtoMax MaxConn ActiveOpens PassiveOpens AttemptFails EstabResets CurrEstab InSegs "
      "OutSegs RetransSegs InErrs OutRsts InCsumErrors\n";
  auto parsed =
      SocketTableReader::parseTcpCounters(std::string("Ip: Forwarding DefaultTTL\nIp: 1 64\n") + std::string(names) +
                                          "Tcp: 1 200 120000 -1 41237 5120 77 12 9 900123 800456 31 0 5 0\n"
                                          "Udp: InDatagrams\nUdp: 5\n");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, (SocketTableReader::TcpCounters{41237, 5120, 900123, 800456, 31, 9}));
  for (std::string_view text :
       {"Tcp: ActiveOpens PassiveOpens InSegs OutSegs RetransSegs\nTcp: 1 2 3 4 5\n",
        "Tcp: ActiveOpens PassiveOpens InSegs OutSegs RetransSegs CurrEstab\nTcp: 1 2 3 4 5 x\n",
        "Tcp: ActiveOpens PassiveOpens InSegs OutSegs RetransSegs CurrEstab\n", ""}) {
    EXPECT_FALSE(SocketTableReader::parseTcpCounters(text).has_value()) << text;
  }
  testing_support::TempFolder root;
  EXPECT_FALSE(SocketTableReader(root.path().string()).tcpCounters().has_value());
}

namespace {

// Drains the listener until it has given every wanted cookie (the kernel
// announces a destroyed socket a moment after its end), or a long while has
// passed; what it gave, and whether any drain said announcements were lost.
struct Announced {
  std::vector<SocketEntry> sockets;
  bool lost = false;
  std::size_t read = 0;
};
Announced drainUntil(TcpCloseListener& listener, const std::set<std::uint64_t>& wanted) {
  Announced out;
  std::set<std::uint64_t> seen;
  testing_support::eventually([&] {
    auto drained = listener.drain([&](std::uint64_t cookie) { return wanted.count(cookie) != 0; },
                                  [&](const SocketEntry& e) {
                                    out.sockets.push_back(e);
                                    seen.insert(e.cookie);
                                  });
    EXPECT_FALSE(drained.failed) << listener.lastError();
    out.lost |= drained.lost;
    out.read += drained.announced;
    return seen == wanted;
  });
  return out;
}

// Both ends' entries of a pair, from a fresh dump.
std::pair<SocketEntry, SocketEntry> endsOf(const Pair& pair, SocketFamily family) {
  auto client = tcpSocket(pair.clientPort, family);
  auto server = tcpSocket(pair.serverPort, family);
  EXPECT_TRUE(client && server);
  return {client.value_or(SocketEntry{}), server.value_or(SocketEntry{})};
}

}  // namespace

TEST(TcpCloseListener, GivesTheFinalCountersOfTheDestroyedSocketsItIsAskedFor) {
  testing_support::OwnNetwork network;
  if (!network.enter()) GTEST_SKIP() << "no network namespace for this test: " << network.whyNot();
  TcpCloseListener listener;
  ASSERT_TRUE(listener.isOpen()) << std::strerror(listener.lastError());
  const bool ipv6 = testing_support::LoopbackSockets::ipv6LoopbackAvailable();
  // A connection of each family closed in the ordinary way right after its
  // last bytes (the client's end reaches time-wait), and one reset.
  Pair four(false), reset(false);
  std::unique_ptr<Pair> six = ipv6 ? std::make_unique<Pair>(true) : nullptr;
  ASSERT_GE(four.server, 0);
  auto [fourClient, fourServer] = endsOf(four, SocketFamily::ipv4);
  auto [resetClient, resetServer] = endsOf(reset, SocketFamily::ipv4);
  constexpr std::size_t up = 200'000, down = 30'000;
  writeAll(four.client, up);
  readAll(four.server, up);
  writeAll(four.server, down);
  readAll(four.client, down);
  std::set<std::uint64_t> wanted{fourClient.cookie, resetServer.cookie};
  SocketEntry sixClient;
  if (six) {
    sixClient = endsOf(*six, SocketFamily::ipv6).first;
    writeAll(six->client, up);
    readAll(six->server, up);
    ::close(six->client);
    six->client = -1;
    wanted.insert(sixClient.cookie);
  }
  ::close(four.client);
  four.client = -1;
  ::shutdown(four.server, SHUT_RDWR);  // the client's end finishes
  abortPair(reset);

  auto announced = drainUntil(listener, wanted);
  EXPECT_FALSE(announced.lost);
  // Only the wanted sockets, each once; the others of these connections
  // (the reset client, the servers still open or not) were read and dropped.
  std::set<std::uint64_t> given;
  for (const auto& e : announced.sockets) EXPECT_TRUE(given.insert(e.cookie).second) << e.cookie;
  EXPECT_EQ(given, wanted);
  EXPECT_GT(announced.read, wanted.size());
  for (const auto& e : announced.sockets) {
    SCOPED_TRACE(std::to_string(e.localPort) + " -> " + std::to_string(e.remotePort));
    ASSERT_TRUE(e.bytesSent && e.bytesReceived);
    if (e.cookie == fourClient.cookie) {
      EXPECT_EQ(e.family, SocketFamily::ipv4);
      EXPECT_EQ(e.localPort, four.clientPort);
      EXPECT_EQ(e.remotePort, four.serverPort);
      // Every byte each way, the SYN and the FIN counting one byte at most each.
      EXPECT_GE(*e.bytesSent, up);
      EXPECT_LE(*e.bytesSent, up + 2);
      EXPECT_GE(*e.bytesReceived, down);
      EXPECT_LE(*e.bytesReceived, down + 2);
    } else if (e.cookie == sixClient.cookie) {
      EXPECT_EQ(e.family, SocketFamily::ipv6);
      EXPECT_EQ(e.localPort, six->clientPort);
      EXPECT_GE(*e.bytesSent, up);
      EXPECT_LE(*e.bytesSent, up + 2);
    } else {
      EXPECT_EQ(e.localPort, reset.serverPort);
      EXPECT_LE(*e.bytesSent, 1u);
    }
  }

  // Below another root there is nothing to listen to.
  testing_support::TempFolder root;
  TcpCloseListener elsewhere(root.path().string());
  EXPECT_FALSE(elsewhere.isOpen());
  EXPECT_TRUE(elsewhere.drain([](std::uint64_t) { return true; }, [](const SocketEntry&) {}).failed);
}

TEST(TcpCloseListener, SaysWhenAnnouncementsWereLostAndCarriesOn) {
  testing_support::OwnNetwork network;
  if (!network.enter()) GTEST_SKIP() << "no network namespace for this test: " << network.whyNot();
  // A listener with a buffer for a few dozen announcements, and one with a
  // large one that tells when the kernel has announced every end.
  TcpCloseListener small("/", 16 * 1024);
  TcpCloseListener large;
  ASSERT_TRUE(small.isOpen() && large.isOpen());
  std::vector<std::unique_ptr<Pair>> pairs;
  std::set<std::uint64_t> cookies;
  for (int i = 0; i < 60; ++i) {
    pairs.push_back(std::make_unique<Pair>(false));
    auto [client, server] = endsOf(*pairs.back(), SocketFamily::ipv4);
    cookies.insert(client.cookie);
    cookies.insert(server.cookie);
  }
  for (auto& pair : pairs) abortPair(*pair);
  auto all = drainUntil(large, cookies);
  ASSERT_EQ(all.sockets.size(), cookies.size());
  auto some = drainUntil(small, {});
  EXPECT_TRUE(some.lost);
  EXPECT_LT(some.read, cookies.size());

  // The next end is announced to it again, and nothing is said lost.
  Pair next(false);
  auto [client, server] = endsOf(next, SocketFamily::ipv4);
  abortPair(next);
  drainUntil(large, {client.cookie, server.cookie});
  auto after = drainUntil(small, {client.cookie, server.cookie});
  EXPECT_FALSE(after.lost);
  EXPECT_EQ(after.sockets.size(), 2u);
}
