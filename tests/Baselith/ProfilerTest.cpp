/*
 * Times named sections on a hand-driven clock and compares the exact text written to standard
 * output. The fixture installs a new ManualClock for each test, so durations depend only on the
 * advance calls.
 */
#include <gtest/gtest.h>

#include "Baselith/Foundation/Profiler.h"
#include "platform/core/Clock.h"
#include "tests/support/LogCapture.h"

using namespace Baselith;

class ProfilerTest : public testing::Test {
 protected:
  // Must stay declared before scoped, which is initialised from it.
  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
  platform::ScopedClock scoped{clock};
};

TEST_F(ProfilerTest, WritesOneLinePerEndedSection) {
  testing::internal::CaptureStdout();
  Profiler::stop("never started");
  Profiler::start("load");
  clock->advance(1.0);
  Profiler::start("load");  // restarted: measured from here
  // 0.0015 s prints as 1.50000 ms. Had the restart not replaced the first start, the line would
  // read 1001.50000 ms.
  clock->advance(0.0015);
  Profiler::stop("load");
  Profiler::stop("load");  // already ended
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "load: 1.50000 ms\n");
}

TEST_F(ProfilerTest, StopSingleEndsTheOnlyRunningSection) {
  testing::internal::CaptureStdout();
  Profiler::startDefault();
  clock->advance(0.25);
  Profiler::stopSingle();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Profiler: 250.00000 ms\n");

  testing_support::LogCapture log;
  testing::internal::CaptureStdout();
  Profiler::stopSingle();  // none running
  Profiler::start("a");
  Profiler::start("b");
  // Refusing leaves both sections running, so the named stops below still print them, at 0 ms
  // because the clock has not moved.
  Profiler::stopSingle();  // two running: cannot tell which
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(log.contains("can not be used with more than one active Profiler"));
  testing::internal::CaptureStdout();
  Profiler::stop("a");
  Profiler::stop("b");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a: 0.00000 ms\nb: 0.00000 ms\n");
}
