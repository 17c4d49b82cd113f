// The application core's parts that other threads touch: the first read of
// the settings from many threads at once, the public address written while
// it is read, and termination signals handed from their reading thread to
// the main run loop. Also run under ThreadSanitizer.

#include <gtest/gtest.h>
#include <signal.h>

#include <barrier>
#include <chrono>
#include <thread>

#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/Core/TerminationSignals.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Threads.h"
#include "tests/support/VirtualRunLoop.h"

using namespace Ostravo;

namespace {

using testing_support::kThreads;
using testing_support::onThreads;

TEST(SettingsThreads, FirstUseFromManyThreadsLoadsOneValue) {
  testing_support::TempFolder folder;
  platform::ScopedDefaultsRoot root(folder.path());
  platform::UserDefaults::standard()->set(Settings::intervalKey, 2.0);
  platform::UserDefaults::standard()->set(Settings::menuBarStringKey, "0,N_TD_DL");
  Settings::resetCache();
  std::vector<double> intervals(kThreads);
  std::vector<std::string> layouts(kThreads);
  onThreads([&](int t) {
    intervals[t] = Settings::interval();
    layouts[t] = Settings::menuBarString();
    if (t % 2) Settings::setExternalAddress("192.0.2." + std::to_string(t), "DE");
    (void)Settings::externalIp();
  });
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(intervals[t], 2.0);
    EXPECT_EQ(layouts[t], "0,N_TD_DL");
  }
  EXPECT_EQ(Settings::countryCode(), "DE");
  Settings::resetCache();
}

TEST(SignalThreads, SignalsReachTheMainRunLoopFromTheReadingThread) {
  testing_support::VirtualTimeEnvironment time;
  int received = 0;
  ASSERT_TRUE(TerminationSignals::install([&](int) { ++received; }));
  for (int i = 0; i < 20; ++i) ::raise(SIGHUP);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (received < 20 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    time.loop().runPending();
  }
  EXPECT_EQ(received, 20);
  TerminationSignals::uninstall();
}

}  // namespace
