// The helper's meter on the live kernel, with loopback connections of this
// process in a network namespace of its own: the kernel's tables are read in
// full only when something may be new, the known sockets are looked up
// otherwise (or not at all when no segment moved), and every byte moved is
// counted each way.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "helper/Core/TrafficMeter.h"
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

// A network namespace of the test's own, entered by the test's thread for
// its whole length, with its loopback interface up: no other program's
// connection or segment moves its counters.
struct OwnNetwork {
  std::unique_ptr<testing_support::NetworkNamespace> space;
  std::unique_ptr<testing_support::NetworkNamespace::Entry> entry;
  std::string whyNot;
  bool enter() {
    space = testing_support::NetworkNamespace::create(&whyNot);
    if (!space) return false;
    if (!space->ip({"link", "set", "lo", "up"}, &whyNot)) return false;
    entry = std::make_unique<testing_support::NetworkNamespace::Entry>(*space);
    whyNot = "the namespace could not be entered";
    return entry->active();
  }
};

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
    for (int i = 0; i < 100; ++i) {
      EXPECT_EQ(sample(), 0u);
      if (reading() == "not at all") break;
      ::usleep(20'000);
    }
    return reading();
  }
};

}  // namespace

TEST(TrafficMeter, ReadsTheSocketsInFullOnlyWhenSomethingMayBeNewAndCountsEveryByte) {
  OwnNetwork network;
  if (!network.enter()) GTEST_SKIP() << "no network namespace for this test: " << network.whyNot;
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
