// The monitoring classes that use threads of their own: the name cache's
// worker, the process list's serial queue and the echo client's resolver and
// reader. Run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Sondex/Connections/ConnectionsController.h"
#include "Sondex/Ping/Ping.h"
#include "Sondex/System/ProcessorController.h"
#include "tests/platform/kernel/Fixtures.h"
#include "tests/support/LoopbackSockets.h"
#include "tests/support/VirtualRunLoop.h"

using namespace Sondex;

TEST(MonitoringThreads, ConnectionListsFromSeveralThreads) {
  testing_support::LoopbackSockets sockets;
  uint16_t server = sockets.listenTcp();
  for (int i = 0; i < 20; ++i) sockets.connectTcp(server);
  // Declared before the cache and the controller, so it outlives the lookup function that refers
  // to it.
  std::atomic<int> lookups{0};
  auto names = std::make_shared<NameCache>([&](const NameCache::IPv4Address& address) {
    ++lookups;
    // The slow answer keeps a lookup open while other threads ask for the same address, which is
    // when a second lookup could start.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return std::optional<std::string>("host-" + std::to_string(address[3]));
  });
  ConnectionsController controller("/", names);
  std::vector<std::thread> threads;
  std::atomic<int> named{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 30; ++i) {
        auto rows = controller.connections(true, true);
        for (auto& row : rows) {
          if (row.foreign == "host-1") ++named;
        }
        controller.count();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_GT(named.load(), 0);
  EXPECT_LE(lookups.load(), 4);  // one lookup per address, whatever the number of callers
}

TEST(MonitoringThreads, ProcessListChangesOnItsQueue) {
  ProcessorController controller;
  auto request = controller.requestProcesses();
  for (int round = 0; round < 3; ++round) {
    controller.setCollectProcessInformation(true);
    for (int i = 0; i < 5; ++i) {
      controller.update(1);
      // The list must be filled when update returns, although the work is done on the queue;
      // likewise it must be empty as soon as collecting is switched off.
      EXPECT_FALSE(controller.processes().empty());
    }
    controller.setCollectProcessInformation(false);
    EXPECT_TRUE(controller.processes().empty());
  }
}

TEST(MonitoringThreads, EchoClientStartsAndStopsCleanly) {
  testing_support::VirtualTimeEnvironment environment;
  struct Counter : PingDelegate {
    // Atomic, so the counts stay correct whichever thread makes the calls.
    std::atomic<int> replies{0}, starts{0}, failures{0};
    void didStartWithAddress(Ping&, const std::vector<uint8_t>&) override { ++starts; }
    void didFailWithError(Ping&, const PingError&) override { ++failures; }
    void didReceivePingResponsePacket(Ping&, const std::vector<uint8_t>&, uint16_t) override { ++replies; }
  };
  auto counter = std::make_shared<Counter>();
  auto ping = Ping::create("127.0.0.1");
  ping->setDelegate(counter);
  // Runs the loop until the condition holds, for about two seconds at most (1000 rounds of 2 ms).
  // It does not report a timeout, so the caller checks the result.
  auto pump = [&](auto done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
      environment.loop().runPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    environment.loop().runPending();
  };
  for (int round = 0; round < 5; ++round) {
    // Stopped while resolving, then started for real.
    ping->start();
    ping->stop();
    ping->start();
    // Each round adds one completed start, so round 2 waits for the third. A failure ends the wait
    // too, and the test is skipped.
    pump([&] { return counter->starts > round || counter->failures > 0; });
    if (counter->failures > 0) GTEST_SKIP() << "ICMP sockets refused";
    // Read before sending, so that a fast reply is not missed.
    int before = counter->replies;
    ping->sendPingWithData();
    pump([&] { return counter->replies > before; });
    EXPECT_GT(counter->replies, before);
    ping->stop();
  }
  // Destroyed while open.
  ping->start();
  // Five rounds have given five starts; this waits for the sixth.
  pump([&] { return counter->starts > 5; });
  ping->sendPingWithData();
  ping.reset();
  // Runs whatever was queued before the client went away; none of it may touch the destroyed
  // object.
  environment.loop().runPending();
}
