/*
 * Checks date helpers that compute week, month and day bounds, step through the calendar and
 * convert dates to and from text. Each test first pins clock, zone and locale, then compares
 * results with dates built from wall-clock fields. The environment has to exist before any such
 * date is built, because the fields are read in the current zone. Dates around the Berlin clock
 * changes separate calendar arithmetic from adding fixed numbers of seconds.
 */
#include <gtest/gtest.h>

#include "Baselith/Foundation/DateExtensions.h"
#include "DateTestSupport.h"

using namespace Baselith;
using testing_support::PinnedDateEnvironment;

namespace {
Date d(int y, int mo, int dd, int h = 0, int mi = 0, int s = 0) {
  return Date{PinnedDateEnvironment::at(y, mo, dd, h, mi, s)};
}
}  // namespace

TEST(DateExtensions, WeekStartsOnMondayInEveryLocale) {
  // The US calendar starts its week on Sunday and the German one on Monday. Running both shows
  // that the Monday start does not come from the locale.
  for (const char* locale : {"en_US", "de_DE"}) {
    PinnedDateEnvironment env("Europe/Berlin", locale);
    SCOPED_TRACE(locale);
    // Sunday belongs to the week that began six days earlier.
    EXPECT_EQ(startOfWeek(d(2024, 7, 14, 18)), d(2024, 7, 8));
    EXPECT_EQ(startOfWeek(d(2024, 7, 8)), d(2024, 7, 8));
    // The end of a week is the midnight that begins its Sunday, not the last second of that day.
    // endOfMonth follows the same convention.
    EXPECT_EQ(endOfWeek(d(2024, 7, 10, 9)), d(2024, 7, 14));
    // Across a year end.
    EXPECT_EQ(startOfWeek(d(2025, 1, 1, 12)), d(2024, 12, 30));
    EXPECT_EQ(startOfWeek(d(2021, 1, 3, 23, 59, 59)), d(2020, 12, 28));
    EXPECT_EQ(endOfWeek(d(2020, 12, 28)), d(2021, 1, 3));
  }
}

TEST(DateExtensions, MonthStartsEndsAndCalendarSteps) {
  PinnedDateEnvironment env("Europe/Berlin", "de_DE");
  EXPECT_EQ(startOfMonth(d(2024, 2, 17, 13, 5)), d(2024, 2, 1));
  EXPECT_EQ(endOfMonth(d(2024, 2, 3, 8)), d(2024, 2, 29));  // leap year
  EXPECT_EQ(endOfMonth(d(2023, 2, 3, 8)), d(2023, 2, 28));
  EXPECT_EQ(lastDayOfMonth(d(2024, 12, 31, 23)), d(2024, 12, 31));

  // A day missing in the target month is pulled back to its last day, so 31 January becomes 29
  // February and the time of day stays.
  EXPECT_EQ(addingMonths(d(2024, 1, 31, 10, 30), 1), d(2024, 2, 29, 10, 30));
  EXPECT_EQ(addingMonths(d(2024, 3, 31, 10, 30), -1), d(2024, 2, 29, 10, 30));
  EXPECT_EQ(addingYears(d(2024, 2, 29, 12), 1), d(2025, 2, 28, 12));
  EXPECT_EQ(addingWeeks(d(2024, 12, 30), 1), d(2025, 1, 6));
  // Adding a day across the spring change keeps the wall-clock time.
  EXPECT_EQ(addingDays(d(2024, 3, 30, 12), 1), d(2024, 3, 31, 12));
  // Clocks jump from 02:00 to 03:00 that night, so noon to noon is 23 hours: 23 * 3600 = 82800.
  EXPECT_EQ(d(2024, 3, 31, 12).timeIntervalSince1970 - d(2024, 3, 30, 12).timeIntervalSince1970, 82800);
  // An offset beyond the calendar's range leaves the date as it is.
  EXPECT_EQ(addingDays(d(2024, 1, 1), std::int64_t{1} << 40), d(2024, 1, 1));

  EXPECT_EQ(year(d(2024, 5, 6)), 2024);
  EXPECT_EQ(month(d(2024, 5, 6)), 5);
  EXPECT_EQ(day(d(2024, 5, 6)), 6);
  // The day comes before the month in the arguments. The next check swaps them and must fail.
  EXPECT_TRUE(isDay(d(2024, 5, 6, 23), 6, 5));
  EXPECT_FALSE(isDay(d(2024, 5, 6), 5, 6));
}

TEST(DateExtensions, ContainsTimestampCoversTheWholeDay) {
  PinnedDateEnvironment env("Europe/Berlin", "de_DE");
  Date noon = d(2024, 10, 27, 12);  // 25-hour day (autumn change)
  // The half second after 23:59:59 is still inside, so the upper bound is the next midnight,
  // exclusive. Adding 86400 seconds to the start of this 25-hour day would end it at 23:00.
  const std::pair<double, bool> cases[] = {
      {d(2024, 10, 27).timeIntervalSince1970, true},
      {d(2024, 10, 27, 23, 59, 59).timeIntervalSince1970, true},
      {d(2024, 10, 27, 23, 59, 59).timeIntervalSince1970 + 0.5, true},
      {d(2024, 10, 28).timeIntervalSince1970, false},
      {d(2024, 10, 27).timeIntervalSince1970 - 1, false},
  };
  for (const auto& [t, inside] : cases) EXPECT_EQ(containsTimestamp(noon, t), inside) << t;
}

TEST(DateExtensions, TodayYesterdayAndYearHelpers) {
  PinnedDateEnvironment env("Europe/Berlin", "de_DE");
  env.setNow(2024, 4, 1, 10, 15, 30);  // the day after the spring change
  // Asking for 23:59 yields second 59, while 0:00 yields second 0, so the two calls span the whole
  // day.
  EXPECT_EQ(todayAt(23, 59), d(2024, 4, 1, 23, 59, 59).timeIntervalSince1970);
  EXPECT_EQ(todayAt(0, 0), d(2024, 4, 1).timeIntervalSince1970);
  EXPECT_EQ(startOfTodayTimestamp(), d(2024, 4, 1).timeIntervalSince1970);
  EXPECT_EQ(endOfTodayTimestamp(), d(2024, 4, 1, 23, 59, 59).timeIntervalSince1970);
  // Yesterday had 23 hours: its bounds come from the calendar.
  EXPECT_EQ(startOfYesterdayTimestamp(), d(2024, 3, 31).timeIntervalSince1970);
  EXPECT_EQ(endOfYesterdayTimestamp(), d(2024, 3, 31, 23, 59, 59).timeIntervalSince1970);
  // The start of the year is given at noon, not midnight, whereas its end is the last second of 31
  // December.
  EXPECT_EQ(yearStartTimestamp(2023), d(2023, 1, 1, 12).timeIntervalSince1970);
  EXPECT_EQ(yearEndTimestamp(2023), d(2023, 12, 31, 23, 59, 59).timeIntervalSince1970);
  EXPECT_EQ(noonOfNewYear(), d(2024, 1, 1, 12));
  EXPECT_EQ(startOfLastMonth(), d(2024, 3, 1));
  EXPECT_EQ(currentYear(), 2024);
  // These two are fixed spans, 7 * 86400 and 28 * 86400 seconds, not calendar steps. Here the week
  // crosses the spring change, so the result falls at 09:15:30 and not 10:15:30.
  EXPECT_EQ(oneWeekAgo(), currentTimestamp() - 604800);
  EXPECT_EQ(fourWeeksFromNow(), currentTimestamp() + 2419200);

  EXPECT_EQ(weekdayIndex(), 0);  // Monday
  env.setNow(2024, 3, 31, 12);
  // Sunday comes out as -1, before Monday's 0, and not as 6. The value cannot index a Monday-first
  // list without handling that case.
  EXPECT_EQ(weekdayIndex(), -1);  // Sunday
}

TEST(DateExtensions, DateFromStringReadsTwentyFourHourTextOrNothing) {
  PinnedDateEnvironment env("Europe/Berlin", "ar_EG");  // a locale with other digits
  env.setNow(2024, 1, 1);
  EXPECT_EQ(dateFromString("2024-05-01 01:02:03"), d(2024, 5, 1, 1, 2, 3));
  EXPECT_EQ(dateFromString("2024-05-01 12:30:00"), d(2024, 5, 1, 12, 30));
  EXPECT_EQ(dateFromString("2024-05-01 18:45:09"), d(2024, 5, 1, 18, 45, 9));
  // Month 13 and 30 February have the right shape but name no real day. They are refused here,
  // whereas dateFromComponents below carries such excess over.
  for (const char* bad : {"", "2024-05-01", "01.05.2024 10:00:00", "2024-13-01 10:00:00",
                          "2024-05-01 10:00:00 trailing", "2024-02-30 10:00:00"}) {
    EXPECT_FALSE(dateFromString(bad)) << bad;
  }
  // The digits stay ASCII under the Arabic locale, so the text has the same form everywhere.
  EXPECT_EQ(dayString(d(2024, 5, 1, 23)), "2024-05-01");
}

TEST(DateExtensions, FromComponentsCarriesOverAndTextsFollowLocale) {
  PinnedDateEnvironment env("Europe/Berlin", "de_DE");
  // The arguments run day, month, year. Month 13 of 2023 carries over into January 2024.
  EXPECT_EQ(dateFromComponents(1, 13, 2023, 8, 0, 0), d(2024, 1, 1, 8));
  EXPECT_FALSE(dateFromComponents(1, 1, std::int64_t{1} << 40, 0, 0, 0));
  EXPECT_EQ(monthName(d(2024, 3, 5)), "März");
  EXPECT_EQ(shortDateString(d(2024, 3, 5, 14, 7)), "05.03.24");
  EXPECT_EQ(timeString(d(2024, 3, 5, 14, 7, 9)), "14:07:09");
  EXPECT_EQ(styledString(d(2024, 3, 5, 14, 7, 9), DateStyle::none, DateStyle::none), "");
}
