/*
 * Checks the virtual run loop, where time moves only as a test advances it, along with the order
 * of posted work, the lifetime of timers and the scoped replacement of the clock.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/support/VirtualRunLoop.h"

using testing_support::VirtualTimeEnvironment;

TEST(VirtualRunLoop, TimersFireAtDueTimesAndMoveTheClock) {
  VirtualTimeEnvironment env;
  std::vector<double> fired;
  double start = platform::clock().now();
  auto timer =
      platform::mainRunLoop().scheduleRepeating(0.5, [&] { fired.push_back(platform::clock().now() - start); });
  env.advance(1.6);
  // Due at 0.5, 1.0 and 1.5; the next would be at 2.0. While a callback runs, the clock shows its
  // due time and not the 1.6 aimed for.
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_NEAR(fired[0], 0.5, 1e-6);
  EXPECT_NEAR(fired[2], 1.5, 1e-6);
  EXPECT_NEAR(platform::clock().now() - start, 1.6, 1e-6);
  timer->invalidate();
  env.advance(5);
  EXPECT_EQ(fired.size(), 3u);
  EXPECT_EQ(env.loop().timerCount(), 0u);
}

TEST(VirtualRunLoop, TimerKeepsCallbackAliveUntilInvalidated) {
  VirtualTimeEnvironment env;
  auto counter = std::make_shared<int>(0);
  std::weak_ptr<int> weak = counter;
  {
    auto timer = platform::mainRunLoop().scheduleRepeating(1, [counter] { ++*counter; });
    // Leaves the callback's copy as the only owner, so the weak pointer tells whether the callback
    // still lives.
    counter.reset();
    timer.reset();  // the loop still holds the valid timer
  }
  env.advance(2);
  ASSERT_FALSE(weak.expired());
  EXPECT_EQ(*weak.lock(), 2);
}

TEST(VirtualRunLoop, PostedWorkRunsInOrderAndRunOnMainFromOtherThreads) {
  VirtualTimeEnvironment env;
  std::vector<int> order;
  platform::mainRunLoop().postDelayed(1, [&] { order.push_back(3); });
  platform::mainRunLoop().post([&] { order.push_back(1); });
  // Joined before the loop runs, so 2 is queued after 1.
  std::thread([&] { platform::runOnMain([&] { order.push_back(2); }); }).join();
  platform::runOnMain([&] { order.push_back(0); });  // on the main thread: at once
  env.loop().runPending();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  env.advance(1);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(Clock, ScopedClockRestoresThePreviousClock) {
  double real = platform::clock().now();
  {
    // Wall time starts at 100 and monotonic time at 5, so advancing by 2 gives 7.
    auto manual = std::make_shared<platform::ManualClock>(100.0, 5.0);
    platform::ScopedClock scoped(manual);
    EXPECT_EQ(platform::clock().now(), 100.0);
    manual->advance(2);
    EXPECT_EQ(platform::clock().monotonic(), 7.0);
  }
  EXPECT_GE(platform::clock().now(), real);
}
