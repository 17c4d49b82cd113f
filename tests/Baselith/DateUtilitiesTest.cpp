/*
 * Checks range, label and duration helpers that work mostly on seconds since 1970, and how the
 * system time zone is found. Tests pin a clock, zone and locale, move the clock to a telling date
 * and compare the results with wall-clock times converted in that zone. Ranges are inclusive pairs
 * whose second value is the last whole second, so the next range starts one second later. Many
 * helpers take a count of periods to go back, with 0 for the current one. Clock changes, skipped
 * midnights, leap years and year ends are the cases where fixed-length days would give wrong
 * answers.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>

#include <filesystem>
#include <fstream>

#include "Baselith/Foundation/DateExtensions.h"
#include "Baselith/Foundation/DateUtilities.h"
#include "DateTestSupport.h"

using namespace Baselith;
using testing_support::PinnedDateEnvironment;
using Range = DateUtilities::Range;

namespace {
// Uses whichever zone is pinned at the time of the call, so an environment must be alive first.
double at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return PinnedDateEnvironment::at(y, mo, d, h, mi, s);
}

// Every range ends one second before the next begins.
void expectContiguous(const std::vector<Range>& ranges) {
  // Writing the bound as i + 1 < size matters for an empty list: size() - 1 would wrap around to a
  // huge unsigned number.
  for (size_t i = 0; i + 1 < ranges.size(); ++i) EXPECT_EQ(ranges[i].second + 1, ranges[i + 1].first) << i;
}
}  // namespace

TEST(DateUtilities, CurrentValuesAndBoundaries) {
  PinnedDateEnvironment env("Europe/Berlin", "de_DE");
  env.setNow(2024, 7, 10, 15, 4, 27);  // a Wednesday
  EXPECT_EQ(DateUtilities::currentDay(), 10);
  EXPECT_EQ(DateUtilities::currentMonth(), 7);
  EXPECT_EQ(DateUtilities::currentYear(), 2024);

  EXPECT_EQ(DateUtilities::startOfToday(), at(2024, 7, 10));
  EXPECT_EQ(DateUtilities::startOfYesterday(), at(2024, 7, 9));
  EXPECT_EQ(DateUtilities::endOfYesterday(), at(2024, 7, 9, 23, 59, 59));
  EXPECT_EQ(DateUtilities::startOfCurrentWeek(), at(2024, 7, 8));
  EXPECT_EQ(DateUtilities::endOfCurrentWeek(), at(2024, 7, 14, 23, 59, 59));
  // Subtracting 7 * 86400 seconds is right here only because no clock change falls in these July
  // weeks. The daylight saving test below covers the other case.
  EXPECT_EQ(DateUtilities::startOfLastWeek(), DateUtilities::startOfCurrentWeek() - 604800);
  EXPECT_EQ(DateUtilities::endOfLastWeek(), DateUtilities::startOfCurrentWeek() - 1);
  EXPECT_EQ(DateUtilities::startOfCurrentMonth(), at(2024, 7, 1));
  EXPECT_EQ(DateUtilities::endOfCurrentMonth() + 1, at(2024, 8, 1));
  EXPECT_EQ(DateUtilities::startOfLastMonth(), at(2024, 6, 1));
  EXPECT_EQ(DateUtilities::endOfLastMonth(), at(2024, 6, 30, 23, 59, 59));
  EXPECT_EQ(DateUtilities::startOfCurrentYear(), at(2024, 1, 1));
  EXPECT_EQ(DateUtilities::endOfCurrentYear(), at(2024, 12, 31, 23, 59, 59));
  EXPECT_EQ(DateUtilities::startOfLastYear(), at(2023, 1, 1));
  EXPECT_EQ(DateUtilities::endOfLastYear(), at(2023, 12, 31, 23, 59, 59));

  // The end of the month does not depend on the second of the minute.
  env.setNow(2024, 2, 29, 23, 59, 59);
  EXPECT_EQ(DateUtilities::endOfCurrentMonth() + 1, at(2024, 3, 1));
}

TEST(DateUtilities, BerlinDaylightSavingWeeksAndDays) {
  PinnedDateEnvironment env("Europe/Berlin", "de_DE");
  // Monday after the spring change (31 March 2024, 23 hours).
  env.setNow(2024, 4, 1, 10);
  EXPECT_EQ(DateUtilities::startOfYesterday(), at(2024, 3, 31));
  // A 23-hour day has 82800 seconds, and the inclusive end takes one off: 82799.
  EXPECT_EQ(DateUtilities::endOfYesterday() - DateUtilities::startOfYesterday(), 82799);
  // Going back 604800 seconds from Monday 1 April 00:00 would land on Sunday 24 March at 23:00,
  // because that week has only 167 hours.
  EXPECT_EQ(DateUtilities::startOfLastWeek(), at(2024, 3, 25));

  auto lastWeek = DateUtilities::weekDayRanges(1);
  ASSERT_EQ(lastWeek.size(), 7u);
  EXPECT_EQ(lastWeek.front().first, at(2024, 3, 25));
  EXPECT_EQ(lastWeek.back(), Range(at(2024, 3, 31), at(2024, 3, 31, 23, 59, 59)));
  EXPECT_EQ(lastWeek.back().second + 1, DateUtilities::startOfCurrentWeek());
  expectContiguous(lastWeek);

  // October 2024: the 27th has 25 hours and every later day still starts at midnight.
  env.setNow(2024, 11, 15, 12);
  auto october = DateUtilities::dayRanges(1);
  ASSERT_EQ(october.size(), 31u);
  // Index 26 is the 27th, since the list starts at the first of the month.
  EXPECT_EQ(october[26], Range(at(2024, 10, 27), at(2024, 10, 27, 23, 59, 59)));
  // 25 hours are 90000 seconds, less one for the inclusive end.
  EXPECT_EQ(october[26].second - october[26].first, 89999);
  EXPECT_EQ(october[27].first, at(2024, 10, 28));
  EXPECT_EQ(october[30].second, at(2024, 10, 31, 23, 59, 59));
  expectContiguous(october);
  auto labels = DateUtilities::dayLabels(1);
  ASSERT_EQ(labels.size(), 31u);
  // Labels built by stepping 86400 seconds would show "27" twice, as 24 hours after midnight on
  // the 27th is 23:00 on the same day.
  EXPECT_EQ(labels[26], "27");
  EXPECT_EQ(labels[27], "28");
  EXPECT_EQ(labels[30], "31");
}

TEST(DateUtilities, ZonesWhoseMidnightIsSkipped) {
  // Chile moved its clocks from 00:00 to 01:00 on Sunday 8 September 2024;
  // Lebanon did the same on Sunday 27 March 2022.
  struct Case {
    const char* zone;
    int y, m, d;
  };
  for (const Case& c : {Case{"America/Santiago", 2024, 9, 8}, Case{"Asia/Beirut", 2022, 3, 27}}) {
    SCOPED_TRACE(c.zone);
    PinnedDateEnvironment env(c.zone, "en_US");
    // 01:00 is the first instant of such a day, since the clock goes straight there from 23:59:59.
    double dayStart = at(c.y, c.m, c.d, 1);
    // Everything below depends on the zone data and on the calendar moving the missing 00:00 to
    // 01:00, so the test stops here if that does not hold.
    ASSERT_EQ(at(c.y, c.m, c.d, 0), dayStart) << "midnight is expected to be skipped in this zone's data";
    env.setNow(c.y, c.m, c.d, 15);
    EXPECT_EQ(DateUtilities::startOfToday(), dayStart);
    // The day before is a normal one. It ends at the instant the clock jumps, so the distance is
    // the full 24 hours.
    EXPECT_EQ(dayStart - DateUtilities::startOfYesterday(), 86400);
    EXPECT_EQ(DateUtilities::endOfYesterday(), dayStart - 1);
    auto week = DateUtilities::weekDayRanges(0);  // the day is a Sunday: the last of its week
    ASSERT_EQ(week.size(), 7u);
    // The last day of the week begins at 01:00 but still ends at 23:59:59, and it must join the
    // day before without a gap.
    EXPECT_EQ(week.back(), Range(dayStart, at(c.y, c.m, c.d, 23, 59, 59)));
    expectContiguous(week);
    EXPECT_TRUE(Baselith::containsTimestamp(Date{dayStart}, dayStart));
    EXPECT_FALSE(Baselith::containsTimestamp(Date{dayStart}, dayStart - 1));
    // The next day (Monday) starts a new week.
    env.setNow(c.y, c.m, c.d + 1, 9);
    // The week read as the current one a moment ago is now the last week. It has 167 hours, so
    // going back a fixed 604800 seconds from Monday would miss its start by an hour.
    EXPECT_EQ(DateUtilities::startOfLastWeek(), week.front().first);
    EXPECT_EQ(DateUtilities::startOfYesterday(), dayStart);
  }
}

TEST(DateUtilities, WeekRangesAcrossYearEnds) {
  PinnedDateEnvironment env("Europe/Berlin", "en_US");
  env.setNow(2025, 1, 1, 9);  // Wednesday; its week began in 2024
  auto week = DateUtilities::weekDayRanges(0);
  // The week is kept whole across the year end: 1 January 2025 belongs to the one that began on
  // Monday 30 December 2024.
  EXPECT_EQ(week.front().first, at(2024, 12, 30));
  EXPECT_EQ(week.back().second, at(2025, 1, 5, 23, 59, 59));
  auto before = DateUtilities::weekDayRanges(1);
  EXPECT_EQ(before.front().first, at(2024, 12, 23));
  EXPECT_EQ(before.back().second + 1, week.front().first);

  env.setNow(2021, 1, 3, 22);  // Sunday in ISO week 53 of 2020
  EXPECT_EQ(DateUtilities::weekDayRanges(0).front().first, at(2020, 12, 28));
  // 52 weeks are 364 days, which leads from 28 December 2020 back to 30 December 2019. Taking week
  // 53 minus 52 within one year would have to handle the long year separately.
  EXPECT_EQ(DateUtilities::weekDayRanges(52).front().first, at(2019, 12, 30));
  EXPECT_EQ(DateUtilities::endOfCurrentWeek(), at(2021, 1, 3, 23, 59, 59));
}

TEST(DateUtilities, MonthAndYearRangesAndLeapYears) {
  PinnedDateEnvironment env("Europe/Berlin", "de_DE");
  env.setNow(2024, 3, 15, 12);
  auto february = DateUtilities::dayRanges(1);
  // One month back from March 2024 is February of a leap year, so there are 29 ranges.
  ASSERT_EQ(february.size(), 29u);
  EXPECT_EQ(february.back().second, at(2024, 2, 29, 23, 59, 59));
  auto labels = DateUtilities::dayLabels(1);  // a 29-day month seen from a 31-day month
  ASSERT_EQ(labels.size(), 29u);
  EXPECT_EQ(labels.front(), "01");
  EXPECT_EQ(labels.back(), "29");

  // The argument counts years back here, and the result is the twelve months of 2023.
  auto months = DateUtilities::monthRanges(1);
  ASSERT_EQ(months.size(), 12u);
  EXPECT_EQ(months.front().first, at(2023, 1, 1));
  EXPECT_EQ(months[1].second, at(2023, 2, 28, 23, 59, 59));
  EXPECT_EQ(months.back().second, at(2023, 12, 31, 23, 59, 59));
  expectContiguous(months);

  // Century years are leap years only when divisible by 400, so 2000 has 366 days and 1900 has
  // 365.
  const std::pair<std::int64_t, std::int64_t> years[] = {{2024, 366}, {2023, 365}, {2000, 366}, {1900, 365}};
  for (const auto& [y, days] : years) EXPECT_EQ(DateUtilities::daysInYear(y), days) << y;
  EXPECT_EQ(DateUtilities::daysInMonth(2024, 2), 29);
  EXPECT_EQ(DateUtilities::daysInMonth(2023, 2), 28);
  EXPECT_EQ(DateUtilities::dayCount(2024, 4), 30);
  EXPECT_EQ(DateUtilities::daysInMonthOf(Date{at(2024, 2, 10)}), 29);
  EXPECT_EQ(DateUtilities::firstOfMonth(2024, 2), Date{at(2024, 2, 1)});

  struct WeeksCase {
    int y, m;
    std::int64_t weeks;
    Day first;
  };
  // The count is of Monday-first calendar rows the month touches. February 2021 starts on a Monday
  // and fills exactly 4. August 2021 starts on a Sunday, so one day takes the first row and the
  // other 30 need 5 more, which makes 6.
  for (const auto& c : {WeeksCase{2021, 2, 4, Day::monday}, WeeksCase{2020, 6, 5, Day::monday},
                        WeeksCase{2021, 8, 6, Day::sunday}, WeeksCase{2024, 2, 5, Day::thursday}}) {
    EXPECT_EQ(DateUtilities::weeksInMonth(c.y, c.m), c.weeks) << c.y << "-" << c.m;
    EXPECT_EQ(DateUtilities::firstWeekdayOfMonth(c.y, c.m), c.first) << c.y << "-" << c.m;
  }

  auto twelve = DateUtilities::lastTwelveMonths();
  ASSERT_EQ(twelve.size(), 12u);
  // The list runs from oldest to newest and ends with the current month. Each end checked here is
  // the last second of the 15th, today's day of the month.
  EXPECT_EQ(twelve.front(), at(2023, 4, 15, 23, 59, 59));
  EXPECT_EQ(twelve.back(), at(2024, 3, 15, 23, 59, 59));
  // The 31st does not exist in February, so the result is pulled back to the 29th while 08:00
  // stays.
  EXPECT_EQ(DateUtilities::monthsBefore(1, at(2024, 3, 31, 8)), at(2024, 2, 29, 8));
}

TEST(DateUtilities, DayQueries) {
  PinnedDateEnvironment env("Europe/Berlin", "de_DE");
  env.setNow(2024, 7, 10, 15);
  EXPECT_EQ(DateUtilities::dayOfMonth(at(2024, 7, 9, 23)), 9);
  EXPECT_EQ(DateUtilities::weekday(at(2024, 7, 7)), Day::sunday);
  EXPECT_EQ(DateUtilities::weekday(at(2024, 7, 8)), Day::monday);
  EXPECT_EQ(DateUtilities::month(at(2024, 12, 31, 23, 59, 59)), Month::december);

  // Only two minutes apart, yet on consecutive calendar days. The 22 hours two checks below stay
  // within one day and do not count.
  EXPECT_TRUE(DateUtilities::isNextDay(at(2024, 7, 9, 23, 59), at(2024, 7, 10, 0, 1)));
  EXPECT_TRUE(DateUtilities::isNextDay(at(2024, 12, 31, 12), at(2025, 1, 1, 12)));
  EXPECT_FALSE(DateUtilities::isNextDay(at(2024, 7, 9, 1), at(2024, 7, 9, 23)));
  EXPECT_FALSE(DateUtilities::isNextDay(at(2024, 7, 9, 1), at(2024, 7, 11, 1)));
  EXPECT_FALSE(DateUtilities::isNextDay(at(2024, 7, 10), at(2024, 7, 9)));

  EXPECT_EQ(DateUtilities::daysBetween(at(2024, 7, 1), at(2024, 7, 1)), 1);
  // The result fits whole elapsed days plus one: 47 hours hold one full day, giving 2, and two
  // equal instants give 1.
  EXPECT_EQ(DateUtilities::daysBetween(at(2024, 7, 1, 10), at(2024, 7, 3, 9)), 2);
  // 23:00 is still ahead of the pinned 15:00 but on the same date. daysSince compares dates, so
  // this is 0, and one second before midnight yesterday is already 1.
  EXPECT_EQ(DateUtilities::daysSince(at(2024, 7, 10, 23)), 0);
  EXPECT_EQ(DateUtilities::daysSince(at(2024, 7, 9, 23, 59, 59)), 1);
  // One day to 31 March, then 30 + 31 + 30 for April to June and 10 in July make 102. The 23-hour
  // day in between must not cost a day.
  EXPECT_EQ(DateUtilities::daysSince(at(2024, 3, 30, 12)), 102);
}

TEST(DateUtilities, NamesAndLabelsFollowTheLocale) {
  PinnedDateEnvironment env("Europe/Berlin", "de_DE");
  env.setNow(2024, 7, 10, 15);
  EXPECT_EQ(DateUtilities::weekdayNames(), (std::vector<std::string>{"Montag", "Dienstag", "Mittwoch", "Donnerstag",
                                                                     "Freitag", "Samstag", "Sonntag"}));
  EXPECT_EQ(DateUtilities::weekdayInitials(), (std::vector<std::string>{"M", "D", "M", "D", "F", "S", "S"}));
  EXPECT_EQ(DateUtilities::weekdayName(Date{at(2024, 7, 14)}), "Sonntag");
  auto shortNames = DateUtilities::shortMonthNames();
  ASSERT_EQ(shortNames.size(), 12u);
  EXPECT_EQ(shortNames.front(), "Jan");
  EXPECT_EQ(DateUtilities::shortMonthName(3), "Mär");
  EXPECT_EQ(DateUtilities::shortMonthNameForMonth(Month::december), "Dez");
  EXPECT_EQ(DateUtilities::monthName(3), "März");
  // Months are numbered from 1 to 12, and a number outside gives no name.
  EXPECT_FALSE(DateUtilities::shortMonthName(0));
  EXPECT_FALSE(DateUtilities::monthName(13));
  EXPECT_EQ(DateUtilities::shortMonthNameOfDate(Date{at(2024, 5, 1)}), "Mai");
  EXPECT_EQ(DateUtilities::monthTitle(0), "Juli 2024");
  // Seven months back from July 2024 crosses the year, so the year in the title has to change as
  // well.
  EXPECT_EQ(DateUtilities::monthTitle(7), "Dezember 2023");
  EXPECT_EQ(DateUtilities::yearTitle(1), "2023");
  auto monthLabels = DateUtilities::monthLabels();
  ASSERT_EQ(monthLabels.size(), 12u);
  EXPECT_EQ(monthLabels[2], "März");
  EXPECT_EQ(DateUtilities::weekRangeString(0), "08.07.24 - 14.07.24");
  EXPECT_EQ(DateUtilities::weekRangeString(1), "01.07.24 - 07.07.24");

  // Takes over from the German locale for the rest of the test, so names kept from the calls above
  // would show up as wrong here. It is declared after env and therefore destroyed before it.
  platform::ScopedLocale english("en_US");
  // "M" shows that the list starts on Monday even under the US locale, whose own week starts on
  // Sunday, "S".
  EXPECT_EQ(DateUtilities::weekdayInitials().front(), "M");
  EXPECT_EQ(DateUtilities::monthTitle(0), "July 2024");
}

TEST(DateUtilities, DurationTexts) {
  // One of each unit, 90061 seconds in all, so every field of the text must read 01.
  const std::int64_t day = 86400 + 3600 + 60 + 1;
  const std::pair<std::int64_t, const char*> durations[] = {
      {0, "00:00:00:00"}, {5, "00:00:00:05"}, {65, "00:00:01:05"}, {3661, "00:01:01:01"}, {day, "01:01:01:01"}};
  for (const auto& [s, text] : durations) EXPECT_EQ(DateUtilities::durationString(s), text) << s;
  // Fractions are cut off, not rounded: 3661.9 seconds still end in :01.
  EXPECT_EQ(DateUtilities::durationString(3661.9), "00:01:01:01");

  // The flag leaves out leading units that are zero, so 5 seconds read "05s" instead of "00h 00m
  // 05s". Whole days do not appear in this format: 90061 seconds show the same text as 3661.
  const std::tuple<std::int64_t, bool, const char*> clocks[] = {
      {0, true, "0 s"},          {5, true, "05s"},           {65, true, "01m 05s"}, {3661, true, "01h 01m 01s"},
      {5, false, "00h 00m 05s"}, {day, true, "01h 01m 01s"},
  };
  for (const auto& [s, compact, text] : clocks) EXPECT_EQ(DateUtilities::clockString(s, compact), text) << s;
  EXPECT_EQ(DateUtilities::clockString(65.7), "01m 05s");

  // The flag forces the zero text whatever the duration, as 5400 seconds with true show. Seconds
  // are dropped, so 59 counts as nothing, and a missing value reads "0m" instead of "0h 0m".
  const std::tuple<std::int64_t, bool, const char*> hm[] = {
      {59, false, "0h 0m"}, {60, false, "1m"}, {3600, false, "1h 0m"}, {5400, false, "1h 30m"}, {5400, true, "0h 0m"}};
  for (const auto& [s, zero, text] : hm) EXPECT_EQ(DateUtilities::hoursMinutesString(s, zero), text) << s;
  EXPECT_EQ(DateUtilities::hoursMinutesString(std::optional<double>{}), "0m");
  EXPECT_EQ(DateUtilities::hoursMinutesString(std::optional<double>{5400.9}), "1h 30m");
}

TEST(DateUtilities, TimeAgoTexts) {
  PinnedDateEnvironment env("Europe/Berlin", "en_US");
  env.setNow(2024, 7, 10, 15);
  double now = at(2024, 7, 10, 15);
  // Only completed units count: 119.9 seconds are still one minute, and 200000 / 86400 = 2.3 gives
  // two days. Exactly one day switches to the word for yesterday.
  const std::pair<double, const char*> cases[] = {
      {5, "5 seconds ago"}, {90, "1 minute ago"},  {119.9, "1 minute ago"}, {120, "2 minutes ago"},
      {3600, "1 hour ago"}, {7200, "2 hours ago"}, {86400, "Yesterday"},    {200000, "2 days ago"},
  };
  for (const auto& [ago, text] : cases) EXPECT_EQ(DateUtilities::timeAgoString(Date{now - ago}), text) << ago;
  // A date that is not a number has no age, so it gets the placeholder text.
  EXPECT_EQ(DateUtilities::timeAgoString(Date{std::nan("")}), "-");
  platform::ScopedLocale german("de_DE");
  EXPECT_EQ(DateUtilities::timeAgoString(Date{now - 200000}), "vor 2 Tagen");
}

TEST(DateUtilities, RelativeDateUsesTheInstantsOwnDay) {
  PinnedDateEnvironment env("Europe/Berlin", "de_DE");
  env.setNow(2024, 7, 10, 15);
  EXPECT_EQ(DateUtilities::relativeDateString(at(2024, 7, 10, 9, 5)), "Heute um 09:05");
  // Shortly after midnight: still today, shown at its own wall-clock time.
  EXPECT_EQ(DateUtilities::relativeDateString(at(2024, 7, 10, 0, 30)), "Heute um 00:30");
  // Only 15.5 hours ago, but the calendar day decides the wording, not the elapsed time.
  EXPECT_EQ(DateUtilities::relativeDateString(at(2024, 7, 9, 23, 30)), "Gestern um 23:30");
  // Two dates back, although less than 48 hours ago, so the text switches to the full date.
  EXPECT_EQ(DateUtilities::relativeDateString(at(2024, 7, 8, 23, 30)), "08.07.24, 23:30");
  // A winter instant seen in summer keeps its own offset.
  EXPECT_EQ(DateUtilities::relativeDateString(at(2024, 1, 15, 8, 0)), "15.01.24, 08:00");
}

// Passes the TZ text and both file paths in as arguments, so the lookup order can be tested
// without touching the machine's own settings.
TEST(TimeZones, SystemZoneFromTzOrLocaltime) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("ostravo-tz-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path link = dir / "localtime";
  // The link stores this relative path as text, and its target need not exist. The zone name
  // therefore has to come from the path, from the part after zoneinfo/.
  fs::create_symlink("../usr/share/zoneinfo/Asia/Tokyo", link);
  // A regular file has no link target to read a name from, so the lookup must go on to the
  // timezone file, whose trailing newline must not end up in the name.
  fs::path plain = dir / "plain";
  { std::ofstream(plain) << "binary zone data"; }
  fs::path timezoneFile = dir / "timezone";
  { std::ofstream(timezoneFile) << "America/Santiago\n"; }

  struct Case {
    const char* tz;
    fs::path localtime;
    const char* expected;
  };
  // A TZ value that is set decides alone: an unknown zone gives UTC and does not fall back to the
  // link. A null pointer stands for an unset variable, and only then are the files consulted, link
  // first.
  const Case cases[] = {
      {"Europe/Berlin", link, "Europe/Berlin"},
      {":Europe/Berlin", link, "Europe/Berlin"},
      {"/usr/share/zoneinfo/America/New_York", link, "America/New_York"},
      {"", link, "UTC"},
      {"Not/AZone", link, "UTC"},
      {nullptr, link, "Asia/Tokyo"},
      {nullptr, plain, "America/Santiago"},
      {nullptr, dir / "missing", "America/Santiago"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::systemTimeZoneId(c.tz, c.localtime.string(), timezoneFile.string()), c.expected)
        << (c.tz ? c.tz : "(unset)") << " " << c.localtime;
  }
  EXPECT_EQ(platform::systemTimeZoneId(nullptr, (dir / "missing").string(), (dir / "none").string()), "UTC");
  // Failed EXPECT checks do not end the test, so the directory is removed even when a case above
  // does not match.
  fs::remove_all(dir);

  EXPECT_FALSE(platform::setCurrentTimeZone("Not/AZone"));
  platform::ScopedTimeZone pinned("Asia/Kolkata");
  EXPECT_EQ(platform::currentTimeZoneId(), "Asia/Kolkata");
  // Offsets are seconds east of UTC: 5.5 * 3600 = 19800.
  EXPECT_EQ(platform::timeZoneOffset("Asia/Kolkata", 0), 19800);
}
