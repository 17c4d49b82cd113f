#pragma once
// Calendar arithmetic for the application's counters and charts: today's
// day and month, the boundaries of days, weeks, months and years, calendar
// queries, day, week and month ranges with their labels, and short texts for
// durations and for how long ago something happened.
//
// Timestamps are seconds since 1970 (UTC). Weeks begin on Monday. Ranges
// are (first second, last second), both inclusive; every boundary follows
// the calendar's days, so a day next to a daylight-saving change is 23 or 25
// hours long and every range ends one second before the next one starts.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Baselith/Foundation/TimeUtilities.h"
#include "platform/core/Calendar.h"

namespace Baselith {

struct DateUtilities {
  using Range = std::pair<double, double>;
  using Date = platform::Date;

  // ---- Current values (Gregorian calendar, current time zone) ----
  static std::int64_t currentDay();    // 1 when the calendar gives none
  static std::int64_t currentMonth();  // 1 when the calendar gives none
  static std::int64_t currentYear();   // 0 when the calendar gives none

  // ---- Boundaries (current calendar) ----
  static double startOfToday();
  static double startOfYesterday();
  static double endOfYesterday();
  static double startOfCurrentWeek();
  static double endOfCurrentWeek();
  static double startOfLastWeek();
  static double endOfLastWeek();
  static double startOfCurrentMonth();
  static double endOfCurrentMonth();
  static double startOfLastMonth();
  static double endOfLastMonth();
  static double startOfCurrentYear();
  static double endOfCurrentYear();
  static double startOfLastYear();
  static double endOfLastYear();

  // ---- Calendar queries ----
  static std::int64_t dayOfMonth(double timestamp);  // Gregorian
  static std::optional<Day> weekday(double timestamp);
  static std::optional<Month> month(double timestamp);
  // 0 when no date can be formed.
  static std::int64_t daysInYear(std::int64_t year);
  static std::int64_t daysInMonth(std::int64_t year, std::int64_t month);
  static std::int64_t dayCount(std::int64_t year, std::int64_t month);
  static std::int64_t daysInMonthOf(Date date);
  // Day 1 of the month at 00:00:00.
  static std::optional<Date> firstOfMonth(std::int64_t year, std::int64_t month);
  // Monday when it cannot be told.
  static Day firstWeekdayOfMonth(std::int64_t year, std::int64_t month);
  // Number of Monday-based weeks the month touches.
  static std::int64_t weeksInMonth(std::int64_t year, std::int64_t month);
  // True when the second instant falls on the calendar day after the first's.
  static bool isNextDay(double first, double second);
  // Whole days between the instants, plus one; 0 when the calendar gives none.
  static std::int64_t daysBetween(double from, double to);
  // Calendar days from the timestamp's day to today (0 today, positive before).
  static std::optional<std::int64_t> daysSince(double timestamp);
  // The timestamp moved back n months; now when no such date exists.
  static double monthsBefore(std::int64_t months, double timestamp);
  // Today at 23:59:59 moved back 11, 10, ..., 0 months, in that order.
  static std::vector<double> lastTwelveMonths();

  // ---- Range lists ----
  // The seven days of the week n weeks before this one, Monday first.
  static std::vector<Range> weekDayRanges(std::int64_t weeksAgo);
  // Every day of the month n months before this one.
  static std::vector<Range> dayRanges(std::int64_t monthsAgo);
  // The twelve months of the year n years before this one, January first.
  static std::vector<Range> monthRanges(std::int64_t yearsAgo);

  // ---- Names and labels (current locale) ----
  static std::string weekdayName(Date date);           // "EEEE"
  static std::vector<std::string> weekdayNames();      // this week, Monday first
  static std::vector<std::string> weekdayInitials();   // first character of each
  static std::string shortMonthNameOfDate(Date date);  // "LLL"
  // "LLL" / "LLLL" of the month; absent outside 1 to 12.
  static std::optional<std::string> shortMonthName(std::int64_t month);
  static std::optional<std::string> shortMonthNameForMonth(Month month);
  static std::vector<std::string> shortMonthNames();
  static std::optional<std::string> monthName(std::int64_t month);
  static std::string monthTitle(std::int64_t monthsAgo);  // "MMMM yyyy"
  static std::string yearTitle(std::int64_t yearsAgo);    // "yyyy"
  static std::vector<std::string> monthLabels();          // "MMM" of this year's months
  // "dd" of each day of the month n months before this one.
  static std::vector<std::string> dayLabels(std::int64_t monthsAgo);
  // "<first day> - <last day>" of the week n weeks ago, short date style.
  static std::string weekRangeString(std::int64_t weeksAgo);

  // ---- Durations and relative texts ----
  // "dd:hh:mm:ss".
  static std::string durationString(std::int64_t seconds);
  static std::string durationString(int seconds) { return durationString(std::int64_t{seconds}); }
  static std::string durationString(double seconds);  // truncated toward zero
  // "hhh mmm sss" with unit letters; whole days dropped. Compact leaves out
  // leading zero fields.
  static std::string clockString(std::int64_t seconds, bool compact);
  static std::string clockString(double seconds);  // truncated, compact
  // "%dh %dm", "%dm" or "0h 0m".
  static std::string hoursMinutesString(std::int64_t seconds, bool zero);
  static std::string hoursMinutesString(std::optional<double> seconds);
  // Localized "… ago" text; "-" for a date that is not a number.
  static std::string timeAgoString(Date date);
  // Localized "Today at 14:05", "Yesterday at 09:12" or a short date and time,
  // all in the current time zone.
  static std::string relativeDateString(double timestamp);
};

}  // namespace Baselith
