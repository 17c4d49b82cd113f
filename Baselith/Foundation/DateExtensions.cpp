/*
 * Computes calendar boundaries, shifted dates, date texts and timestamps, with seconds since 1970
 * as the common currency between Date values and plain doubles. Each function that needs a
 * calendar or formatter makes its own, so no settings carry over from one call to another. Date
 * arithmetic goes through the calendar, and a step that fails falls back to a value already at
 * hand and logs a warning. Functions that build a date from text or separate fields have no such
 * value and return an absent result instead.
 */
#include "Baselith/Foundation/DateExtensions.h"

#include "Baselith/Foundation/DateUtilities.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"

namespace Baselith {

using platform::Calendar;
using platform::CalendarField;
using platform::DateComponents;

namespace {

constexpr std::string_view kCategory = "Baselith/dates";

Calendar currentCalendar() { return Calendar(Calendar::Kind::current); }

double now() { return platform::clock().now(); }

// The calendar always forms these dates; should it ever fail, the input
// stands rather than stopping the program.
double formedOr(std::optional<double> value, double fallback, std::string_view what) {
  if (value) return *value;
  platform::logWarning(kCategory, "could not form {}", what);
  return fallback;
}

// If the calendar cannot make the move, the date comes back unchanged, so callers cannot tell a
// failure from a move by zero except through the log.
Date moved(Date d, CalendarField field, std::int64_t n) {
  return Date{
      formedOr(currentCalendar().adding(field, n, d.timeIntervalSince1970), d.timeIntervalSince1970, "a moved date")};
}

std::string formatted(double t, std::string_view pattern, const std::string& locale) {
  platform::DateFormatter f(locale);
  f.setPattern(pattern);
  return f.string(t);
}

}  // namespace

Date startOfWeek(Date d) {
  Calendar cal = currentCalendar();
  cal.setFirstWeekday(2);
  double start = cal.startOfDay(d.timeIntervalSince1970);
  auto weekday = cal.component(CalendarField::weekday, start).value_or(2);
  // Weekdays count from Sunday as 1: Monday (2) gives 0, Saturday (7) gives 5 and Sunday (1) gives
  // 6. The fallback of 2 above therefore steps back no days.
  std::int64_t back = (weekday + 5) % 7;  // Monday 0 ... Sunday 6
  return Date{cal.startOfDay(formedOr(cal.adding(CalendarField::day, -back, start), start, "a week start"))};
}

Date endOfWeek(Date d) {
  Calendar cal = currentCalendar();
  double monday = startOfWeek(d).timeIntervalSince1970;
  // This is the midnight that begins Sunday, not the last moment of the week, so a range check
  // against it would leave out Sunday itself.
  return Date{cal.startOfDay(formedOr(cal.adding(CalendarField::day, 6, monday), monday, "a week end"))};
}

Date startOfMonth(Date d) {
  Calendar cal = currentCalendar();
  auto c = cal.components(cal.startOfDay(d.timeIntervalSince1970));
  DateComponents first;
  // The era goes along with the year because some calendars restart their year numbers with each
  // era.
  first.era = c.era;
  first.year = c.year;
  first.month = c.month;
  return Date{formedOr(cal.date(first), d.timeIntervalSince1970, "a month start")};
}

Date endOfMonth(Date d) {
  Calendar cal = currentCalendar();
  double start = startOfMonth(d).timeIntervalSince1970;
  DateComponents delta;
  // One month forward and one day back from the first finds the last day whatever the month's
  // length: 1 February 2024 leads to 1 March, then 29 February. The month has to be applied first;
  // from 1 March 2023 the other order would pass through 28 February and end on 28 March. The
  // result is the start of that last day.
  delta.month = 1;
  delta.day = -1;
  return Date{cal.startOfDay(formedOr(cal.adding(delta, start), start, "a month end"))};
}

Date lastDayOfMonth(Date d) { return endOfMonth(d); }

Date addingDays(Date d, std::int64_t n) { return moved(d, CalendarField::day, n); }
Date addingWeeks(Date d, std::int64_t n) { return moved(d, CalendarField::weekOfYear, n); }
Date addingMonths(Date d, std::int64_t n) { return moved(d, CalendarField::month, n); }
Date addingYears(Date d, std::int64_t n) { return moved(d, CalendarField::year, n); }

// The fallback argument is evaluated on each call, even when the calendar supplies the field; the
// same holds for month and day below.
std::int64_t year(Date d) {
  return currentCalendar()
      .component(CalendarField::year, d.timeIntervalSince1970)
      .value_or(DateUtilities::currentYear());
}
std::int64_t month(Date d) {
  return currentCalendar()
      .component(CalendarField::month, d.timeIntervalSince1970)
      .value_or(DateUtilities::currentMonth());
}
std::int64_t day(Date d) {
  return currentCalendar().component(CalendarField::day, d.timeIntervalSince1970).value_or(DateUtilities::currentDay());
}

bool isDay(Date d, std::int64_t dayValue, std::int64_t monthValue) {
  auto c = currentCalendar().components(d.timeIntervalSince1970);
  if (!c.day || !c.month) return false;
  // The year plays no part, so an anniversary matches in any year.
  return *c.day == dayValue && *c.month == monthValue;
}

bool containsTimestamp(Date d, double timestamp) {
  Calendar cal = currentCalendar();
  double start = cal.startOfDay(d.timeIntervalSince1970);
  // Asking the calendar for the next day's start, rather than adding 86400 seconds, keeps days of
  // 23 or 25 hours right when clocks change. The end is exclusive, so that midnight belongs to the
  // next day.
  double end = cal.startOfNextDay(d.timeIntervalSince1970);
  return start <= timestamp && timestamp < end;
}

// The fixed POSIX locale keeps this text independent of the user's regional settings, unlike the
// display texts below.
std::string dayString(Date d) { return formatted(d.timeIntervalSince1970, "yyyy-MM-dd", "en_US_POSIX"); }

std::string monthName(Date d) {
  platform::DateFormatter f;
  f.setLocalizedPatternFromTemplate("MMMM");
  return f.string(d.timeIntervalSince1970);
}

std::string shortDateString(Date d) { return styledString(d, DateStyle::shortStyle, DateStyle::none); }
std::string timeString(Date d) { return styledString(d, DateStyle::none, DateStyle::medium); }

std::string styledString(Date d, DateStyle dateStyle, DateStyle timeStyle) {
  platform::DateFormatter f;
  f.setStyles(dateStyle, timeStyle);
  return f.string(d.timeIntervalSince1970);
}

Date dateFromTimestamp(double timestamp) { return Date{timestamp}; }

std::optional<Date> dateFromString(std::string_view text) {
  platform::DateFormatter f("en_US_POSIX");
  f.setPattern("yyyy-MM-dd HH:mm:ss");
  auto t = f.date(text);
  // Text that does not parse gives an absent result without a log entry, whereas
  // dateFromComponents logs its failures.
  if (!t) return std::nullopt;
  return Date{*t};
}

std::optional<Date> dateFromComponents(std::int64_t dayValue, std::int64_t monthValue, std::int64_t yearValue,
                                       std::int64_t hour, std::int64_t minute, std::int64_t second) {
  DateComponents c;
  c.day = dayValue;
  c.month = monthValue;
  c.year = yearValue;
  c.hour = hour;
  c.minute = minute;
  c.second = second;
  auto t = currentCalendar().date(c);
  if (!t) {
    platform::logWarning(kCategory, "Could not create date object. ({}-{}-{} {}:{}:{})", yearValue, monthValue,
                         dayValue, hour, minute, second);
    return std::nullopt;
  }
  return Date{*t};
}

Date currentDate() { return Date{now()}; }

// Going to the first of the month before moving avoids days the earlier month lacks: 31 March
// becomes 1 March, then 1 February. In January the result falls in December of the previous year.
Date startOfLastMonth() { return addingMonths(startOfMonth(currentDate()), -1); }

Date noonOfNewYear() {
  Calendar cal = currentCalendar();
  auto c = cal.components(now());
  DateComponents noon;
  noon.era = c.era;
  noon.year = c.year;
  noon.month = 1;
  noon.day = 1;
  noon.hour = 12;
  return Date{formedOr(cal.date(noon), now(), "noon of new year")};
}

double currentTimestamp() { return now(); }
// These three offsets are fixed spans of 7 or 28 days of 86400 seconds. Across a clock change the
// local time of day shifts, which addingWeeks avoids by moving through the calendar.
double oneWeekFromNow() { return now() + 604800; }
double fourWeeksFromNow() { return now() + 2419200; }
double oneWeekAgo() { return now() - 604800; }

namespace {
// The components of now with some fields overwritten.
double nowWith(std::optional<std::int64_t> yearValue, std::optional<std::int64_t> monthValue,
               std::optional<std::int64_t> dayValue, std::int64_t hour, std::int64_t minute, std::int64_t second) {
  Calendar cal = currentCalendar();
  double t = now();
  auto c = cal.components(t);
  DateComponents f;
  f.era = c.era;
  // An absent argument keeps the present field, while the time of day is always replaced. The era
  // stays the present one, so a given year is read within it.
  f.year = yearValue ? yearValue : c.year;
  f.month = monthValue ? monthValue : c.month;
  f.day = dayValue ? dayValue : c.day;
  f.hour = hour;
  f.minute = minute;
  f.second = second;
  return formedOr(cal.date(f), t, "a date of today");
}
}  // namespace

double todayAt(std::int64_t hour, std::int64_t minute) {
  return nowWith(std::nullopt, std::nullopt, std::nullopt, hour, minute, minute);
}

double startOfTodayTimestamp() { return currentCalendar().startOfDay(now()); }
double endOfTodayTimestamp() { return todayAt(23, 59); }

double startOfYesterdayTimestamp() {
  Calendar cal = currentCalendar();
  double today = cal.startOfDay(now());
  // One second before today's midnight lies in yesterday however long that day was, so its start
  // is found without assuming 24 hours.
  return cal.startOfDay(today - 1);
}

// This is the last whole second of yesterday; a timestamp with a fraction can still fall between
// it and midnight.
double endOfYesterdayTimestamp() { return startOfTodayTimestamp() - 1; }

double yearStartTimestamp(std::int64_t yearValue) { return nowWith(yearValue, 1, 1, 12, 0, 0); }
double yearEndTimestamp(std::int64_t yearValue) { return nowWith(yearValue, 12, 31, 23, 59, 59); }

std::int64_t currentYear() { return DateUtilities::currentYear(); }

std::int64_t weekdayIndex() {
  auto weekday = currentCalendar().component(CalendarField::weekday, now());
  if (!weekday) return 0;
  return *weekday - 2;
}

}  // namespace Baselith
