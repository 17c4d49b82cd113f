/*
 * Checks that day and month numbers convert and that values just outside their ranges give
 * nothing, and that durations come out as stopwatch text or as a converted amount with a unit. The
 * measurement text depends on the current locale, so that test sets one through scoped objects.
 */
#include <gtest/gtest.h>

#include "Baselith/Foundation/TimeUtilities.h"
#include "platform/core/Locale.h"

using namespace Baselith;

TEST(DayAndMonth, RawValuesAndWeekIndex) {
  EXPECT_EQ(dayFromRawValue(1), Day::sunday);
  EXPECT_EQ(dayFromRawValue(2), Day::monday);
  EXPECT_EQ(dayFromRawValue(7), Day::saturday);
  EXPECT_FALSE(dayFromRawValue(0));
  EXPECT_FALSE(dayFromRawValue(8));
  // Raw values count from Sunday as 1, the index from Monday as 0, so Sunday moves from first to
  // last: raw 1 has index 6.
  EXPECT_EQ(dayIndex(Day::monday), 0);
  EXPECT_EQ(dayIndex(Day::saturday), 5);
  EXPECT_EQ(dayIndex(Day::sunday), 6);

  EXPECT_EQ(monthFromRawValue(1), Month::january);
  EXPECT_EQ(monthFromRawValue(12), Month::december);
  EXPECT_FALSE(monthFromRawValue(0));
  EXPECT_FALSE(monthFromRawValue(13));
  ASSERT_EQ(allMonths().size(), 12u);
  EXPECT_EQ(rawValue(allMonths().front()), 1);
  EXPECT_EQ(rawValue(allMonths().back()), 12);
}

TEST(TimeUtilities, StopwatchString) {
  // The input counts nanoseconds. The hours field appears only from one hour on and may grow past
  // two digits, as 100 hours shows.
  constexpr std::uint64_t ms = 1'000'000ULL, s = 1000 * ms, min = 60 * s, h = 60 * min;
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "00:00.000"},
      {ms, "00:00.001"},
      {s + 500 * ms, "00:01.500"},
      {61 * s + 250 * ms, "01:01.250"},
      {59 * min + 59 * s + 999 * ms, "59:59.999"},
      {h + min + s + 7 * ms, "01:01:01.007"},
      {100 * h, "100:00:00.000"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(TimeUtilities::stopwatchString(n), text) << n;
}

TEST(TimeUtilities, MeasurementStringConvertsAndFollowsLocale) {
  {
    platform::ScopedLocale english("en_US");
    EXPECT_EQ(TimeUtilities::measurementString(std::uint64_t{90}, DurationUnit::seconds, DurationUnit::minutes),
              "1.5 min");
    EXPECT_EQ(TimeUtilities::measurementString(std::int64_t{2}, DurationUnit::hours, DurationUnit::minutes), "120 min");
  }
  // The English scope has ended with its block. 90 s / 60 is again 1.5, now with a decimal comma.
  platform::ScopedLocale german("de_DE");
  EXPECT_EQ(TimeUtilities::measurementString(std::uint64_t{90}, DurationUnit::seconds, DurationUnit::minutes),
            "1,5 Min.");
}
