/*
 * Checks how NetworkMonitor carries change notices from a watcher to its delegate. FakeChanges
 * stands in for the system's watcher: the monitor's factory call creates a source that registers
 * its callback there, and fire() invokes it. The notice then waits on the virtual run loop, so the
 * delegate hears of it only after runPending(). Starts and stops are counted to follow the life of
 * each watcher.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Sondex/Network/NetworkMonitor.h"
#include "tests/support/VirtualRunLoop.h"

using namespace Sondex;

namespace {

// A change source the test fires by hand.
struct FakeChanges {
  std::function<void()> onChange;
  bool accept = true;
  int starts = 0;
  int stops = 0;

  void fire() {
    if (onChange) onChange();
  }
  // The factory and the sources it makes point back to this object, so it has to outlive the
  // monitor. A refused start is counted but leaves no callback behind, and after stop() fire()
  // does nothing.
  NetworkMonitor::SourceFactory factory() {
    return [this] {
      struct Source : platform::kernel::NetworkChangeSource {
        explicit Source(FakeChanges* owner) : owner(owner) {}
        bool start(std::function<void()> onChange) override {
          ++owner->starts;
          if (owner->accept) owner->onChange = std::move(onChange);
          return owner->accept;
        }
        void stop() override {
          ++owner->stops;
          owner->onChange = nullptr;
        }
        FakeChanges* owner;
      };
      return std::make_unique<Source>(this);
    };
  }
};

struct CountingDelegate : NetworkMonitorDelegate {
  void pathChanged() override { ++calls; }
  int calls = 0;
};

class NetworkMonitorTest : public ::testing::Test {
 protected:
  testing_support::VirtualTimeEnvironment environment;
  FakeChanges changes;
  std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
};

}  // namespace

TEST_F(NetworkMonitorTest, ChangesArriveOnTheMainRunLoop) {
  auto monitor = std::make_shared<NetworkMonitor>(changes.factory());
  monitor->setDelegate(delegate);
  monitor->start();
  EXPECT_TRUE(monitor->isStarted());
  // Joining first makes the check for zero reliable: the notice has been handed over by then, and
  // only the loop has yet to run.
  std::thread([&] { changes.fire(); }).join();
  EXPECT_EQ(delegate->calls, 0);  // not on the watching thread
  environment.loop().runPending();
  EXPECT_EQ(delegate->calls, 1);

  // Changes that come while a call waits join it.
  changes.fire();
  changes.fire();
  environment.loop().runPending();
  EXPECT_EQ(delegate->calls, 2);
  changes.fire();
  environment.loop().runPending();
  EXPECT_EQ(delegate->calls, 3);
  monitor->stop();
}

TEST_F(NetworkMonitorTest, WithoutDelegateNothingIsCalled) {
  NetworkMonitor monitor(changes.factory());
  monitor.start();
  // A change that finds no delegate is dropped and not saved up, so the total after the second one
  // is 1.
  changes.fire();
  environment.loop().runPending();
  monitor.setDelegate(delegate);
  changes.fire();
  environment.loop().runPending();
  EXPECT_EQ(delegate->calls, 1);
}

TEST_F(NetworkMonitorTest, NothingArrivesAfterStop) {
  NetworkMonitor monitor(changes.factory());
  monitor.setDelegate(delegate);
  monitor.stop();  // never started: nothing happens
  EXPECT_EQ(changes.stops, 0);
  monitor.start();
  changes.fire();  // waiting on the loop when stop comes
  monitor.stop();
  environment.loop().runPending();
  EXPECT_EQ(delegate->calls, 0);
  EXPECT_FALSE(monitor.isStarted());
  EXPECT_EQ(changes.stops, 1);
  monitor.stop();
  EXPECT_EQ(changes.stops, 1);
}

TEST_F(NetworkMonitorTest, StartingAgainReplacesTheWatcher) {
  NetworkMonitor monitor(changes.factory());
  monitor.setDelegate(delegate);
  monitor.start();
  monitor.start();
  EXPECT_EQ(changes.starts, 2);
  // Only the first watcher has been stopped; the second is live, and one change still makes one
  // call.
  EXPECT_EQ(changes.stops, 1);
  changes.fire();
  environment.loop().runPending();
  EXPECT_EQ(delegate->calls, 1);

  // A watcher that cannot start leaves the monitor stopped.
  changes.accept = false;
  monitor.start();
  EXPECT_FALSE(monitor.isStarted());
}

TEST_F(NetworkMonitorTest, AStartedMonitorKeepsItselfAlive) {
  auto monitor = std::make_shared<NetworkMonitor>(changes.factory());
  monitor->setDelegate(delegate);
  std::weak_ptr<NetworkMonitor> weak = monitor;
  monitor->start();
  monitor.reset();
  ASSERT_FALSE(weak.expired());
  changes.fire();
  environment.loop().runPending();
  EXPECT_EQ(delegate->calls, 1);
  // stop() gives up the monitor's hold on itself. The temporary from lock() keeps it alive until
  // the call has returned, and then the last reference is gone.
  weak.lock()->stop();
  EXPECT_TRUE(weak.expired());
}
