// The helper's meter on the live kernel, with loopback connections of this
// process in a network namespace of its own: the kernel's tables are read in
// full only when something may be new, the known sockets are looked up
// otherwise (or not at all when no segment moved), and every byte moved is
// counted each way, also those moved between a connection's last sample and
// its end.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "helper/Core/TrafficMeter.h"
#include "tests/support/Eventually.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/TrafficMoving.h"

namespace {

// A connection with both ends in this process.
struct Connection {
  int client = -1, server = -1;
  Connection() {
    std::uint16_t port = 0;
    int listener = testing_support::listenOnLoopback(port);
    if (listener < 0) return;
    client = testing_support::connectToLoopback(port);
    server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
  }
  ~Connection() { abort(); }
  // Closes both ends with a reset, so that neither lingers in time-wait.
  void abort() {
    linger off{1, 0};
    for (int* fd : {&client, &server}) {
      if (*fd < 0) continue;
      ::setsockopt(*fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
      ::close(*fd);
      *fd = -1;
    }
  }
  // Moves up bytes from the client to the server and down bytes back; both
  // are read in full, so the receiving sockets' counters hold them.
  void move(std::size_t up, std::size_t down) const {
    ASSERT_EQ(testing_support::moveBytes(client, up, 0), 0);
    ASSERT_TRUE(testing_support::answerMove(server, up, down));
    ASSERT_EQ(testing_support::moveBytes(client, 0, down), 0);
  }
};

// What this process received over all its connections, by the meter's
// latest sample. (Received bytes are counted as they arrive; sent ones only
// once acknowledged, which may come later.)
std::uint64_t receivedByThisProcess(const std::vector<Auxilo::ProcessTrafficInfo>& records) {
  for (const auto& r : records) {
    if (r.pid == static_cast<std::uint64_t>(::getpid())) return r.received;
  }
  return 0;
}

struct Meter {
  double now = 0;
  Helper::TrafficMeter meter{"/", 60, [this] { return now; }};
  std::uint64_t received = 0;
  // Takes a sample; gives what this process received since the last one.
  std::uint64_t sample() {
    auto total = receivedByThisProcess(meter.sample());
    EXPECT_GE(total, received) << "totals never fall";
    std::uint64_t moved = total - received;
    received = total;
    return moved;
  }
  // How the last sample read the sockets.
  std::string reading() const {
    const auto& s = meter.lastStatistics();
    return s.fullRead ? "in full" : s.lookedUp ? "by lookups" : "not at all";
  }
  std::size_t sockets() const { return meter.lastStatistics().sockets; }
  // Samples until no segment moves any more (a delayed acknowledgement may
  // still come after bytes were read); how the last sample read.
  std::string settle() {
    testing_support::eventually([&] {
      EXPECT_EQ(sample(), 0u);
      return reading() == "not at all";
    });
    return reading();
  }
};

}  // namespace

TEST(TrafficMeter, ReadsTheSocketsInFullOnlyWhenSomethingMayBeNewAndCountsEveryByte) {
  testing_support::OwnNetwork network;
  if (!network.enter()) GTEST_SKIP() << "no network namespace for this test: " << network.whyNot();
  auto a = std::make_unique<Connection>();
  ASSERT_GE(a->server, 0);
  a->move(10'000, 5'000);
  Meter m;
  EXPECT_GE(m.sample(), 15'000u);
  EXPECT_EQ(m.reading(), "in full") << "the first sample";
  EXPECT_EQ(m.sockets(), 2u);

  // Nothing moved: the sockets are taken as they were.
  EXPECT_EQ(m.settle(), "not at all");

  // Bytes moved on a known connection are counted by its lookup.
  a->move(7'777, 1'000);
  EXPECT_EQ(m.sample(), 8'777u);
  EXPECT_EQ(m.reading(), "by lookups");
  EXPECT_EQ(m.sockets(), 2u);

  // A connection opened after the last full reading, whose bytes all moved
  // before the next sample: the count of opened connections has moved, so
  // the tables are read and it is found with every byte.
  auto b = std::make_unique<Connection>();
  ASSERT_GE(b->server, 0);
  b->move(300'000, 40'000);
  a->move(100, 0);
  std::uint64_t moved = m.sample();
  EXPECT_EQ(m.reading(), "in full");
  EXPECT_EQ(m.sockets(), 4u);
  // Each end may count the other's SYN as one byte.
  EXPECT_GE(moved, 340'100u);
  EXPECT_LE(moved, 340'102u);
  b->move(5, 5);
  EXPECT_EQ(m.sample(), 10u);
  EXPECT_EQ(m.reading(), "by lookups");

  // A known connection that closed makes the next sample read in full.
  b.reset();
  a->move(64, 0);
  EXPECT_EQ(m.sample(), 64u);
  EXPECT_EQ(m.reading(), "in full");
  EXPECT_EQ(m.sockets(), 2u);
  EXPECT_EQ(m.settle(), "not at all");

  // At the latest after the interval the tables are read in full, though
  // nothing is new.
  m.now += 60;
  EXPECT_EQ(m.sample(), 0u);
  EXPECT_EQ(m.reading(), "in full");
  m.now += 59;
  a->move(2'048, 0);
  EXPECT_EQ(m.sample(), 2'048u);
  EXPECT_EQ(m.reading(), "by lookups");
}

namespace {

std::uint16_t localPort(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// Waits until the kernel has announced the end of the sockets with these
// local ports (it does so a moment after they are destroyed); the meter's
// own listener has the announcements then too.
bool waitForEnds(platform::kernel::TcpCloseListener& ends, std::set<std::uint16_t> ports) {
  return testing_support::eventually([&] {
    ends.drain([](std::uint64_t) { return true; },
               [&](const platform::kernel::SocketEntry& e) { ports.erase(e.localPort); });
    return ports.empty();
  });
}

}  // namespace

TEST(TrafficMeter, BooksWhatAKnownConnectionMovedBetweenItsLastSampleAndItsEnd) {
  testing_support::OwnNetwork network;
  if (!network.enter()) GTEST_SKIP() << "no network namespace for this test: " << network.whyNot();
  platform::kernel::TcpCloseListener ends;
  ASSERT_TRUE(ends.isOpen()) << std::strerror(ends.lastError());
  auto a = std::make_unique<Connection>();
  ASSERT_GE(a->server, 0);
  a->move(10'000, 5'000);
  Meter m;
  EXPECT_GE(m.sample(), 15'000u);
  EXPECT_EQ(m.settle(), "not at all");

  // Right after that sample the connection moves its last bytes each way
  // and the client closes at once: its socket is destroyed (time-wait)
  // before the next sample, and only the announcement of its end still
  // tells what the client received.
  const std::uint16_t clientPort = localPort(a->client);
  a->move(150'000, 40'000);
  ::close(a->client);
  a->client = -1;
  ASSERT_TRUE(waitForEnds(ends, {clientPort}));
  std::uint64_t moved = m.sample();
  // The server's 150 000 B and the client's 40 000 B; the server also counts
  // the client's FIN as one byte.
  EXPECT_GE(moved, 190'000u);
  EXPECT_LE(moved, 190'002u);
  EXPECT_EQ(m.meter.lastStatistics().closedSockets, 1u);
  EXPECT_EQ(m.reading(), "in full") << "a known socket has gone";
  EXPECT_EQ(m.meter.lastStatistics().closeLosses, 0u);

  // A connection that opens, moves and ends between two samples was never
  // seen: the announcement of its end names no process, and books nothing.
  auto b = std::make_unique<Connection>();
  ASSERT_GE(b->server, 0);
  const std::uint16_t bClient = localPort(b->client), bServer = localPort(b->server);
  b->move(30'000, 30'000);
  b->abort();
  ASSERT_TRUE(waitForEnds(ends, {bClient, bServer}));
  EXPECT_EQ(m.sample(), 0u);
  EXPECT_EQ(m.meter.lastStatistics().closedSockets, 0u);
  a->abort();
}
