// The path monitor with its own watching thread: real kernel events in a
// network namespace of the test's own, and stops racing with changes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Sondex/Network/NetworkMonitor.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/VirtualRunLoop.h"

using namespace Sondex;
using testing_support::NetworkNamespace;

namespace {

struct CountingDelegate : NetworkMonitorDelegate {
  void pathChanged() override { ++calls; }
  std::atomic<int> calls{0};
};

// Runs the main loop's waiting work until the delegate was called or the
// time is up (real time: the kernel's events come on their own thread).
bool waitForCall(testing_support::VirtualTimeEnvironment& environment, const CountingDelegate& delegate, int beyond,
                 std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  // Uses the steady clock because the environment's own time is virtual and would not move with
  // the kernel's events.
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    environment.loop().runPending();
    // The caller passes the count it read before making a change, so a call that arrived before
    // the wait began is noticed as well.
    if (delegate.calls > beyond) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

TEST(NetworkMonitorThreads, HearsTheKernelAndStopsListening) {
  std::string whyNot;
  auto space = NetworkNamespace::create(&whyNot);
  if (!space) GTEST_SKIP() << "no network namespace for this test: " << whyNot;
  testing_support::VirtualTimeEnvironment environment;
  auto delegate = std::make_shared<CountingDelegate>();
  auto monitor = std::make_shared<NetworkMonitor>();
  monitor->setDelegate(delegate);
  // Started inside the namespace, so the monitor hears the changes made there and not those of the
  // host.
  ASSERT_TRUE(space->runInside([&] { monitor->start(); }));
  ASSERT_TRUE(monitor->isStarted());

  std::string error;
  ASSERT_TRUE(space->ip({"link", "add", "ovx", "type", "veth", "peer", "name", "ovy"}, &error)) << error;
  ASSERT_TRUE(waitForCall(environment, *delegate, 0)) << "a new interface is a change";
  int before = delegate->calls;
  ASSERT_TRUE(space->ip({"address", "add", "10.98.0.1/24", "dev", "ovx"}, &error)) << error;
  ASSERT_TRUE(space->ip({"link", "set", "ovx", "up"}, &error)) << error;
  ASSERT_TRUE(waitForCall(environment, *delegate, before)) << "a new address is a change";

  monitor->stop();
  // Read after stop. Deleting the interface is a change that would have been reported, so 200 ms
  // without a call shows that listening has ended.
  before = delegate->calls;
  ASSERT_TRUE(space->ip({"link", "del", "ovx"}, &error)) << error;
  EXPECT_FALSE(waitForCall(environment, *delegate, before, std::chrono::milliseconds(200)));
}

TEST(NetworkMonitorThreads, StopWhileChangesPourIn) {
  testing_support::VirtualTimeEnvironment environment;
  auto delegate = std::make_shared<CountingDelegate>();
  // A source whose own thread reports changes as fast as it can.
  struct Busy : platform::kernel::NetworkChangeSource {
    bool start(std::function<void()> onChange) override {
      // Cleared before the thread exists; cleared later, it could undo a stop.
      stopFlag = false;
      thread = std::thread([this, onChange = std::move(onChange)] {
        while (!stopFlag) onChange();
      });
      return true;
    }
    void stop() override {
      stopFlag = true;
      // After the join no further onChange can run. The joinable check lets the destructor call
      // stop a second time, since joining a finished thread object again would throw.
      if (thread.joinable()) thread.join();
    }
    // Destroying a std::thread that is still joinable would terminate the program.
    ~Busy() override { stop(); }
    std::atomic<bool> stopFlag{false};
    std::thread thread;
  };
  auto monitor = std::make_shared<NetworkMonitor>([] { return std::make_unique<Busy>(); });
  monitor->setDelegate(delegate);
  for (int round = 0; round < 20; ++round) {
    monitor->start();
    // Gives the source time to report many changes, so that stop meets both a running thread and
    // work waiting in the loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    environment.loop().runPending();
    monitor->stop();
    // The count is taken once stop has returned. Running the loop again then executes what was
    // still queued, and none of it may reach the delegate.
    int after = delegate->calls;
    environment.loop().runPending();
    EXPECT_EQ(delegate->calls, after) << "a call came after stop";
  }
}
