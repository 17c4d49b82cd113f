// The application core's parts that other threads touch: the first read of
// the settings from many threads at once and the public address written
// while it is read. Also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include "Ostravo_Pro/Core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Threads.h"

using namespace Ostravo;

namespace {

using testing_support::kThreads;
using testing_support::onThreads;

TEST(SettingsThreads, FirstUseFromManyThreadsLoadsOneValue) {
  testing_support::TempFolder folder;
  platform::ScopedDefaultsRoot root(folder.path());
  platform::UserDefaults::standard()->set(Settings::interval.key, 2.0);
  platform::UserDefaults::standard()->set(Settings::menuBarString.key, "0,N_TD_DL");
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

}  // namespace
