// The traffic pages' periods on pinned dates: every date is an existing
// Gregorian day, stepping by calendar days across daylight-saving changes
// and whatever calendar the locale uses; and the value axis's maximum,
// saturating at the top of the 64-bit range.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Baselith/Foundation/DiskUtilities.h"
#include "Ostravo_Pro/Database/Database.h"
#include "Ostravo_Pro/Windows/TrafficPeriods.h"
#include "Vistel/Graphs/DoubleBarGraph.h"
#include "tests/support/DateTestSupport.h"

namespace {

using Ostravo::CalendarDay;
using Ostravo::Helper;
using Ostravo::TrafficTotals;
using testing_support::PinnedDateEnvironment;

// "d.m.y" of each date, the day the traffic history keys it under.
std::vector<std::string> keys(const std::vector<double>& dates) {
  std::vector<std::string> out;
  for (double d : dates) {
    auto day = CalendarDay::of(d);
    // The numbers are not padded, as in "7.3.2024". A date without a calendar day becomes "none",
    // so it shows up in the failed comparison instead of shortening the list.
    out.push_back(day ? std::to_string(day->day) + "." + std::to_string(day->month) + "." + std::to_string(day->year)
                      : "none");
  }
  return out;
}

// Takes a first day and a count, not a last day: run(25, 7, 3, 2024) is 25 to 31 March. It does
// not roll over into the next month, so a week across a month's end is written as two runs joined
// with the operator below.
std::vector<std::string> run(int first, int count, int month, int year) {
  std::vector<std::string> out;
  for (int d = first; d < first + count; ++d)
    out.push_back(std::to_string(d) + "." + std::to_string(month) + "." + std::to_string(year));
  return out;
}

// The left list is taken by value, so appending changes a copy.
template <class A, class B>
std::vector<std::string> operator+(A a, const B& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(TrafficPeriodsTest, WeeksAreMondayToSundayByCalendarDaysAcrossDaylightSavingChanges) {
  struct Case {
    const char* what;
    int y, mo, d, h;
    std::vector<std::string> current, previous;
  };
  // A day is not always 24 hours long here. 31 March 2024 has 23 hours, so going back 24 hours
  // from Monday 1 April 00:00 gives 30 March 23:00 and skips the Sunday. 27 October has 25, so
  // seven times 24 hours after Monday the 21st is still Sunday, at 23:00.
  const std::vector<Case> cases = {
      // Clocks forward on Sunday 31 March 2024: the previous week is still Monday to Sunday.
      {"week after spring forward", 2024, 4, 3, 10, run(1, 7, 4, 2024), run(25, 7, 3, 2024)},
      {"late on the spring-forward Sunday", 2024, 3, 31, 23, run(25, 7, 3, 2024), run(18, 7, 3, 2024)},
      // Clocks back on Sunday 27 October 2024.
      {"week after fall back", 2024, 10, 30, 0, run(28, 4, 10, 2024) + run(1, 3, 11, 2024), run(21, 7, 10, 2024)},
      {"Monday just after midnight", 2024, 1, 1, 0, run(1, 7, 1, 2024), run(25, 7, 12, 2023)},
  };
  // The Buddhist calendar counts 2024 as 2567 and the Persian one also divides the months
  // differently, yet the expected keys are the same Gregorian days for each locale.
  for (const char* locale : {"de_DE", "th_TH@calendar=buddhist", "fa_IR@calendar=persian"}) {
    PinnedDateEnvironment env("Europe/Berlin", locale);
    for (const Case& c : cases) {
      env.setNow(c.y, c.mo, c.d, c.h, 30);
      EXPECT_EQ(keys(Helper::currentWeekDates()), c.current) << c.what << " " << locale;
      EXPECT_EQ(keys(Helper::previousWeekDates()), c.previous) << c.what << " " << locale;
      EXPECT_EQ(Helper::weekdayLabels().size(), 7u);
    }
  }
}

TEST(TrafficPeriodsTest, MonthsHaveOneDateAndLabelPerDayAndTheYearEndsWithThisMonth) {
  struct Case {
    int y, mo, d;
    int days, previousMonth, previousYear, previousDays;
    int firstMonthOfYear, firstYearOfYear;
  };
  // The first row reads: on 15 February 2024 the month has 29 days, the one before is January 2024
  // with 31, and the twelve months begin with March 2023.
  const std::vector<Case> cases = {
      {2024, 2, 15, 29, 1, 2024, 31, 3, 2023},    // leap February
      {2023, 3, 31, 31, 2, 2023, 28, 4, 2022},    // after a short February
      {2024, 1, 1, 31, 12, 2023, 31, 2, 2023},    // January: December of the year before
      {2023, 12, 31, 31, 11, 2023, 30, 1, 2023},  // December: the year is this calendar year
      {2024, 3, 31, 31, 2, 2024, 29, 4, 2023},    // the spring-forward day
  };
  for (const char* locale : {"en_US", "th_TH@calendar=buddhist", "fa_IR@calendar=persian"}) {
    PinnedDateEnvironment env("Europe/Berlin", locale);
    for (const Case& c : cases) {
      // At 23:30 a date that is even one hour too late falls on the next day.
      env.setNow(c.y, c.mo, c.d, 23, 30);
      const std::string what =
          std::to_string(c.d) + "." + std::to_string(c.mo) + "." + std::to_string(c.y) + " " + locale;
      EXPECT_EQ(keys(Helper::currentMonthDates()), run(1, c.days, c.mo, c.y)) << what;
      EXPECT_EQ(keys(Helper::previousMonthDates()), run(1, c.previousDays, c.previousMonth, c.previousYear)) << what;
      EXPECT_EQ(Helper::currentMonthLabels().size(), std::size_t(c.days)) << what;
      EXPECT_EQ(Helper::previousMonthLabels().size(), std::size_t(c.previousDays)) << what;
      auto months = Helper::lastYearMonths();
      // Stops here on a wrong size, since front() and back() need a list that is not empty.
      ASSERT_EQ(months.size(), 12u) << what;
      EXPECT_EQ(months.front(), std::make_pair(c.firstMonthOfYear, c.firstYearOfYear)) << what;
      EXPECT_EQ(months.back(), std::make_pair(c.mo, c.y)) << what;
    }
  }
  // The loop above only counts the labels; their texts are checked in English alone.
  PinnedDateEnvironment env("Europe/Berlin", "en_US");
  env.setNow(2024, 2, 15, 12);
  EXPECT_EQ(Helper::currentMonthLabels().front(), "01");
  EXPECT_EQ(Helper::currentMonthLabels().back(), "29");
  EXPECT_EQ(Helper::weekdayLabels().front(), "Monday");
  EXPECT_EQ(Helper::weekdayLabels().back(), "Sunday");
}

TEST(TrafficPeriodsTest, TheAxisMaximumRoundsUpAndSaturates) {
  constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::vector<TrafficTotals> values;
    std::uint64_t expected;
  };
  // The larger of the two directions decides, and the result lies above it: 9 gives 10, but 10
  // gives 20. From 1000 on the steps are in units of 1024: 123456 is about 120.6 x 1024 and gives
  // 200 x 1024, and 5300000 is about 5.05 x 1024^2 and gives 6 x 1024^2. At 10^19 the next step,
  // 20 x 1024^6, would pass 2^64 - 1, so the top of the range is used. No traffic gives 40 x
  // 1024^2.
  const std::vector<Case> cases = {
      {{}, 41943040},
      {{{0, 0}, {0, 0}}, 41943040},
      {{{1, 0}}, 2},
      {{{0, 9}}, 10},
      {{{10, 3}}, 20},
      {{{999, 0}}, 1000},
      {{{1000, 0}}, 2048},
      {{{0, 1023}}, 2048},
      {{{123456, 1}}, 204800},
      {{{5300000, 5}}, 6291456},
      {{{41943040, 0}}, 52428800},
      {{{9'999'999'999'999'999'999ull, 0}}, 10ull << 60},  // 10 x 1024^6 still fits
      {{{10'000'000'000'000'000'000ull, 0}}, top},
      {{{top, top}}, top},
  };
  for (const Case& c : cases) {
    std::vector<Vistel::DoubleBarGraph::Item> items;
    for (auto v : c.values) items.emplace_back(v.download, v.upload);
    const std::uint64_t a = Helper::axisMaximum(c.values);
    EXPECT_EQ(a, c.expected) << (c.values.empty() ? 0 : c.values[0].download);
    // Bars and labels share this one scale: nothing stands above it.
    Vistel::DoubleBarGraph graph;
    graph.setData(items);
    EXPECT_EQ(graph.calculateMax(), a);
    for (auto v : c.values) EXPECT_LE(std::max(v.download, v.upload), a);
    auto labels = Helper::axisLabels(c.values);
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels[4], Baselith::DiskUtilities::sizeString(a));
    // The labels run from the bottom up. Dividing before multiplying keeps this in range for the
    // saturated maximum, where a * 3 would wrap around.
    EXPECT_EQ(labels[3], Baselith::DiskUtilities::sizeString(a / 4 * 3));
  }
  // Without values the axis is 41943040 high, in four steps of 10485760.
  auto empty = Helper::axisLabels({});
  EXPECT_EQ(empty, (std::vector<std::string>{
                       Baselith::DiskUtilities::sizeString(0), Baselith::DiskUtilities::sizeString(10485760),
                       Baselith::DiskUtilities::sizeString(20971520), Baselith::DiskUtilities::sizeString(31457280),
                       Baselith::DiskUtilities::sizeString(41943040)}));
}

}  // namespace
