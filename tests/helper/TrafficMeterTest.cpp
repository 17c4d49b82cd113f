// The helper's meter on the live system, with loopback connections of this
// process: the kernel's tables are read in full only when something may be
// new, the known sockets are looked up otherwise, and every byte moved is
// counted either way.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "helper/Core/TrafficMeter.h"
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
  bool fullRead = false;
  // Takes a sample; gives what this process received since the last one.
  std::uint64_t sample() {
    auto total = receivedByThisProcess(meter.sample());
    fullRead = meter.lastStatistics().fullRead;
    std::uint64_t moved = total - received;
    EXPECT_GE(total, received) << "totals never fall";
    received = total;
    return moved;
  }
  // Samples until one looks the known sockets up (another program on the
  // machine may open a connection between two samples, which makes the next
  // one read in full); true when one did. Each sample moves `up` bytes
  // before and expects them counted.
  bool sampleUntilLookedUp(const Connection* moving = nullptr, std::size_t up = 0) {
    for (int i = 0; i < 200; ++i) {
      if (moving) moving->move(up, 0);
      EXPECT_EQ(sample(), up);
      if (!fullRead) return true;
      ::usleep(20'000);
    }
    return false;
  }
};

}  // namespace

TEST(TrafficMeter, LooksTheKnownSocketsUpWhenNothingIsNewAndCountsWhatTheyMove) {
  Connection a;
  ASSERT_GE(a.server, 0);
  a.move(10'000, 5'000);
  Meter m;
  m.sample();
  EXPECT_TRUE(m.fullRead) << "the first sample reads the tables";
  EXPECT_GE(m.received, 15'000u);

  // Bytes moved on a known connection are counted by its lookup.
  EXPECT_TRUE(m.sampleUntilLookedUp(&a, 7'777));

  // At the latest after the interval the tables are read in full, though
  // nothing is new.
  m.now += 60;
  a.move(1'234, 0);
  EXPECT_EQ(m.sample(), 1'234u);
  EXPECT_TRUE(m.fullRead);
  EXPECT_TRUE(m.sampleUntilLookedUp());
}

TEST(TrafficMeter, ANewConnectionIsCountedFromItsFirstByteAndAClosedOneMakesTheNextSampleReadInFull) {
  Connection a;
  ASSERT_GE(a.server, 0);
  Meter m;
  m.sample();
  ASSERT_TRUE(m.sampleUntilLookedUp());

  // A connection opened after the last full reading, whose bytes all moved
  // before the next sample: the count of opened connections has moved, so
  // the tables are read and it is found with every byte.
  {
    Connection b;
    ASSERT_GE(b.server, 0);
    b.move(300'000, 40'000);
    std::uint64_t moved = m.sample();
    EXPECT_TRUE(m.fullRead);
    // Each end may count the other's SYN or FIN as one byte.
    EXPECT_GE(moved, 340'000u);
    EXPECT_LE(moved, 340'002u);
    ASSERT_TRUE(m.sampleUntilLookedUp());

    // Its lookup fails once it is closed.
    b.abort();
  }
  m.sample();
  EXPECT_TRUE(m.fullRead);

  // What is left is looked up again, and still counted.
  EXPECT_TRUE(m.sampleUntilLookedUp(&a, 2'048));
}
