/*
 * Checks that twenty raised SIGHUPs all arrive at the installed callback through the main run
 * loop.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/kernel/proc/TerminationSignals.h"
#include "tests/support/VirtualRunLoop.h"

using platform::kernel::TerminationSignals;

namespace {

TEST(SignalThreads, SignalsReachTheMainRunLoopFromTheReadingThread) {
  testing_support::VirtualTimeEnvironment time;
  int received = 0;
  ASSERT_TRUE(TerminationSignals::install([&](int) { ++received; }));
  for (int i = 0; i < 20; ++i) ::raise(SIGHUP);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Callbacks run only as this thread pumps the loop; the real sleep lets the reading thread
  // deliver, and the deadline turns a lost signal into a failure.
  while (received < 20 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    time.loop().runPending();
  }
  EXPECT_EQ(received, 20);
  TerminationSignals::uninstall();
}

}  // namespace
