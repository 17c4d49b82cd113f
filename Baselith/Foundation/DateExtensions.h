#pragma once
// Calendar helpers on dates: Monday-based weeks, month starts and ends,
// moving a date by days, weeks, months or years, reading and forming dates,
// and a few fixed texts. Every call takes a fresh current calendar (the
// locale's calendar in the current time zone, see platform/core/Calendar.h),
// so changes of locale or time zone apply from the next call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Calendar.h"

namespace Baselith {

using platform::Date;
using platform::DateStyle;

// ---- Operations on a date ----

// Monday 00:00:00 of the date's week (a Sunday belongs to the week that
// began six days earlier).
Date startOfWeek(Date d);
// Sunday 00:00:00 of the date's Monday-based week.
Date endOfWeek(Date d);
// Day 1, 00:00:00 of the date's month.
Date startOfMonth(Date d);
// The last day of the date's month at 00:00:00 (not its last second).
Date endOfMonth(Date d);
Date lastDayOfMonth(Date d);
// Calendar arithmetic: the wall-clock time is kept; adding a month to 31
// January gives the last day of February. An offset the calendar cannot
// apply (beyond its range) leaves the date unchanged.
Date addingDays(Date d, std::int64_t n);
Date addingWeeks(Date d, std::int64_t n);
Date addingMonths(Date d, std::int64_t n);
Date addingYears(Date d, std::int64_t n);
std::int64_t year(Date d);
std::int64_t month(Date d);
std::int64_t day(Date d);
// True when the date's day and month are these.
bool isDay(Date d, std::int64_t day, std::int64_t month);
// True when the timestamp lies in the date's day, from its first instant up
// to (not including) the first instant of the next day.
bool containsTimestamp(Date d, double timestamp);
// "yyyy-MM-dd" with ASCII digits, whatever the locale.
std::string dayString(Date d);
// The locale's full month name ("MMMM" template).
std::string monthName(Date d);
std::string shortDateString(Date d);
std::string timeString(Date d);
std::string styledString(Date d, DateStyle dateStyle, DateStyle timeStyle);

// ---- Dates made from other values ----

Date dateFromTimestamp(double timestamp);
// Reads "yyyy-MM-dd HH:mm:ss" (24-hour clock, ASCII digits) in the current
// time zone; absent when the text has another shape.
std::optional<Date> dateFromString(std::string_view text);
// The date of these components in the current calendar; out-of-range
// fields carry over (month 13 is January of the next year). Absent (and
// logged) when the calendar cannot form a date from them.
std::optional<Date> dateFromComponents(std::int64_t day, std::int64_t month, std::int64_t year, std::int64_t hour,
                                       std::int64_t minute, std::int64_t second);
Date currentDate();
// The start of the month before this one.
Date startOfLastMonth();
// 1 January of the current year at 12:00:00.
Date noonOfNewYear();

// ---- Timestamps ----

double currentTimestamp();
double oneWeekFromNow();    // now + 604800
double fourWeeksFromNow();  // now + 2419200
double oneWeekAgo();        // now - 604800
// Today at h:m, the minute value also used as the seconds (so (23, 59) is
// the last second of today and (0, 0) its start).
double todayAt(std::int64_t hour, std::int64_t minute);
double startOfTodayTimestamp();
double endOfTodayTimestamp();
// Yesterday's first and last second, by the calendar (a day next to a
// daylight-saving change is 23 or 25 hours long).
double startOfYesterdayTimestamp();
double endOfYesterdayTimestamp();
// 1 January of the year at 12:00:00 and 31 December at 23:59:59.
double yearStartTimestamp(std::int64_t year);
double yearEndTimestamp(std::int64_t year);
// The Gregorian year of now.
std::int64_t currentYear();
// Weekday of now minus 2: Monday 0, ..., Saturday 5, Sunday -1.
std::int64_t weekdayIndex();

}  // namespace Baselith
