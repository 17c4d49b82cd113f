/*
 * Raises three termination signals in the process itself and checks that the installed callback
 * gets them later, in order, from the run loop. It then checks that uninstalling returns SIGTERM
 * to its default action.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/kernel/proc/TerminationSignals.h"
#include "tests/support/VirtualRunLoop.h"

using platform::kernel::TerminationSignals;

TEST(TerminationSignals, SignalsArriveAsCallsOnTheMainRunLoop) {
  testing_support::VirtualTimeEnvironment time;
  std::vector<int> received;
  ASSERT_TRUE(TerminationSignals::install([&](int signal) { received.push_back(signal); }));
  ::raise(SIGHUP);
  ::raise(SIGTERM);
  ::raise(SIGINT);
  EXPECT_TRUE(received.empty());  // nothing runs inside the signal handler
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The wall-clock limit turns a lost signal into a failed comparison below instead of an endless
  // wait.
  while (received.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    time.loop().runPending();
  }
  EXPECT_EQ(received, (std::vector<int>{SIGHUP, SIGTERM, SIGINT}));
  TerminationSignals::uninstall();
  struct sigaction current {};
  ::sigaction(SIGTERM, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}
