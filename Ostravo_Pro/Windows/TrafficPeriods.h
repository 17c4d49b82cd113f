#pragma once
// The periods of the traffic pages: the dates of the current and previous
// week and month (one per day), the (month, year) pairs of the last twelve
// months, the labels under the columns, and the value axis's maximum and
// labels. Every call works from platform::clock().now() in the current time
// zone and returns a new list.
//
// - Days and months are Gregorian, as the traffic history keys them,
//   whatever calendar the locale uses; dates step by calendar days (never by
//   86,400 s), so every date names an existing day also in a week with a
//   daylight-saving change. Each date is the day's noon, which every day has.
// - Weeks run Monday to Sunday.
// - Labels follow the locale's language and digits, but always name the
//   Gregorian day they stand under.
// Main thread only (nothing shared).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Ostravo_Pro/Database/DatabaseCache.h"

namespace Ostravo {

// The period a traffic page shows.
enum class TrafficDataMode { none, currentWeek, previousWeek, currentMonth, previousMonth, lastYear };

class Helper {
 public:
  Helper() = delete;

  // Instants, seconds since 1970, ascending, one per day.
  static std::vector<double> currentWeekDates();
  static std::vector<double> previousWeekDates();
  static std::vector<double> currentMonthDates();
  static std::vector<double> previousMonthDates();
  // Twelve (month 1-12, year) pairs, oldest first, the current month last.
  static std::vector<std::pair<std::int32_t, std::int32_t>> lastYearMonths();
  // Seven full weekday names, Monday first.
  static std::vector<std::string> weekdayLabels();
  // Two-digit day numbers of each day of the month.
  static std::vector<std::string> currentMonthLabels();
  static std::vector<std::string> previousMonthLabels();

  // The value axis's maximum for the bars: above the largest value, the
  // leading digit plus one in its power of ten, each step of 1000 answered
  // by a factor of 1024 (41943040 without traffic). Saturates at the
  // largest 64-bit number. The bar graph draws on this very scale.
  static std::uint64_t axisMaximum(const std::vector<TrafficTotals>& values);
  // Five value labels, bottom up: sizes of 0, a/4, a/2, 3a/4 and a.
  static std::vector<std::string> axisLabels(const std::vector<TrafficTotals>& values);
};

}  // namespace Ostravo
