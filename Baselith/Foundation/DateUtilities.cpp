/*
 * Answers calendar questions about now or a given timestamp, and turns dates and durations into
 * text. Nothing is kept between calls: the clock is read and a calendar made anew, so two calls on
 * either side of midnight can describe different days. The boundaries build on one another: a
 * period's end is the next period's start minus one second, and earlier periods are the current
 * start moved by the calendar. Range lists and labels then start from those boundaries. Where the
 * calendar cannot answer, a method gives a fallback value or an absent result.
 */
#include "Baselith/Foundation/DateUtilities.h"

#include <fmt/format.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>

#include "Baselith/Foundation/DateExtensions.h"
#include "Baselith/Foundation/Resources.h"
#include "Baselith/Foundation/String.h"
#include "platform/core/Clock.h"

namespace Baselith {

using platform::Calendar;
using platform::CalendarField;
using platform::DateComponents;

namespace {

Calendar current() { return Calendar(Calendar::Kind::current); }
// Serves the methods whose numbers must be Gregorian even when the locale's own calendar counts
// days, months or years differently.
Calendar gregorian() { return Calendar(Calendar::Kind::gregorian); }
double now() { return platform::clock().now(); }

double movedBy(const Calendar& cal, CalendarField field, std::int64_t n, double t) {
  return cal.adding(field, n, t).value_or(t);
}

// The first instant of the day k days after the day that starts at `start`.
double dayStart(const Calendar& cal, double start, std::int64_t k) {
  // Moving by days keeps the wall-clock time, and midnight can be missing on a daylight-saving
  // day, so the result is brought back to the day's real first instant.
  return cal.startOfDay(movedBy(cal, CalendarField::day, k, start));
}

std::vector<DateUtilities::Range> dailyRanges(const Calendar& cal, double start, std::int64_t count) {
  std::vector<DateUtilities::Range> ranges;
  // A negative count would become a huge size_t in the cast, so it is raised to 0 first; the loop
  // then adds nothing.
  ranges.reserve(static_cast<size_t>(std::max<std::int64_t>(count, 0)));
  for (std::int64_t k = 0; k < count; ++k) {
    // Each day is reached from the original start, not from the day before it, so a shifted
    // midnight on one day cannot carry over to the next.
    double s = dayStart(cal, start, k);
    // The end comes from the calendar, not from adding 86400: a 23-hour day ends 82799 seconds
    // after its start.
    ranges.emplace_back(s, cal.startOfNextDay(s) - 1);
  }
  return ranges;
}

std::string formatted(double t, std::string_view pattern) {
  platform::DateFormatter f;
  f.setPattern(pattern);
  return f.string(t);
}

// Day 1 of a month of the current calendar's year of now, at 12:00.
std::optional<double> monthOfThisYear(std::int64_t monthValue) {
  // Checked before the calendar sees it, because a calendar may carry month 13 over into the next
  // year instead of refusing it.
  if (monthValue < 1 || monthValue > 12) return std::nullopt;
  Calendar cal = current();
  auto c = cal.components(now());
  DateComponents d;
  // The era goes along with the year, since in a calendar with several eras the year number alone
  // does not fix a date.
  d.era = c.era;
  d.year = c.year;
  d.month = monthValue;
  d.day = 1;
  // Noon stays clear of clock changes around midnight, so the formatted month cannot slip to the
  // one before.
  d.hour = 12;
  return cal.date(d);
}

// Puts the count in place of the text's integer placeholder (%d, %ld, %lld
// or %@); "%%" stands for "%".
std::string withCount(const std::string& text, std::int64_t n) {
  std::string out;
  bool done = false;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" at the very end has nothing after it to inspect and is copied like ordinary text.
    if (text[i] != '%' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    if (text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // j skips the length letters, so j - i - 1 counts them: "%lld" gives 2 and is accepted,
    // "%llld" gives 3 and is left as text. Only the first placeholder takes the number: "%d of %d"
    // with 5 becomes "5 of %d".
    size_t j = i + 1;
    while (j < text.size() && text[j] == 'l') ++j;
    if (!done && j < text.size() && (text[j] == 'd' || text[j] == '@') && j - i - 1 <= 2) {
      out += std::to_string(n);
      done = true;
      // Moves to the conversion letter; the loop's own step then passes it.
      i = j;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string localized(std::string_view key) { return bundle().localizedString(key); }

// Converting a double that is not a number or does not fit in 64 bits is undefined in C++, so
// those cases are settled before the cast. The limit lies just under 2^63 (about 9.22e18).
// Ordinary values lose their fraction toward zero: 59.9 gives 59 and -59.9 gives -59.
std::int64_t truncated(double seconds) {
  if (std::isnan(seconds)) return 0;
  constexpr double limit = 9.2e18;
  if (seconds >= limit) return static_cast<std::int64_t>(limit);
  if (seconds <= -limit) return -static_cast<std::int64_t>(limit);
  return static_cast<std::int64_t>(seconds);
}

std::string shortTime(double t) {
  platform::DateFormatter f;
  f.setStyles(platform::DateStyle::none, platform::DateStyle::shortStyle);
  return f.string(t);
}

}  // namespace

// ---- Current values ----

std::int64_t DateUtilities::currentDay() { return gregorian().component(CalendarField::day, now()).value_or(1); }
std::int64_t DateUtilities::currentMonth() { return gregorian().component(CalendarField::month, now()).value_or(1); }
std::int64_t DateUtilities::currentYear() { return gregorian().component(CalendarField::year, now()).value_or(0); }

// ---- Boundaries ----

double DateUtilities::startOfToday() { return current().startOfDay(now()); }

double DateUtilities::startOfYesterday() {
  Calendar cal = current();
  // One second before today's start lies in yesterday however long that day was, so no day length
  // has to be assumed.
  return cal.startOfDay(cal.startOfDay(now()) - 1);
}

double DateUtilities::endOfYesterday() { return startOfToday() - 1; }

double DateUtilities::startOfCurrentWeek() { return startOfWeek(Date{now()}).timeIntervalSince1970; }

double DateUtilities::endOfCurrentWeek() {
  Calendar cal = current();
  // Seven calendar days on from Monday is the next Monday, also in a week with a clock change; one
  // second earlier is the end of Sunday.
  return dayStart(cal, startOfCurrentWeek(), 7) - 1;
}

double DateUtilities::startOfLastWeek() {
  Calendar cal = current();
  return dayStart(cal, startOfCurrentWeek(), -7);
}

double DateUtilities::endOfLastWeek() { return startOfCurrentWeek() - 1; }

double DateUtilities::startOfCurrentMonth() { return startOfMonth(Date{now()}).timeIntervalSince1970; }

double DateUtilities::endOfCurrentMonth() {
  double start = startOfCurrentMonth();
  // Starting from day 1, the move never has to shorten the day number: 1 February goes to 1 March,
  // and one second less is the last second of February.
  return movedBy(current(), CalendarField::month, 1, start) - 1;
}

double DateUtilities::startOfLastMonth() { return movedBy(current(), CalendarField::month, -1, startOfCurrentMonth()); }

double DateUtilities::endOfLastMonth() { return startOfCurrentMonth() - 1; }

double DateUtilities::startOfCurrentYear() {
  Calendar cal = current();
  double t = now();
  auto c = cal.components(t);
  DateComponents first;
  first.era = c.era;
  first.year = c.year;
  first.month = 1;
  first.day = 1;
  // The time fields stay unset, which gives the start of 1 January. If the calendar cannot form
  // that date, the start of today stands in, and the other year boundaries follow from it.
  return cal.date(first).value_or(cal.startOfDay(t));
}

double DateUtilities::endOfCurrentYear() {
  return movedBy(current(), CalendarField::year, 1, startOfCurrentYear()) - 1;
}

double DateUtilities::startOfLastYear() { return movedBy(current(), CalendarField::year, -1, startOfCurrentYear()); }

double DateUtilities::endOfLastYear() { return startOfCurrentYear() - 1; }

// ---- Calendar queries ----

std::int64_t DateUtilities::dayOfMonth(double timestamp) {
  return gregorian().component(CalendarField::day, timestamp).value_or(1);
}

std::optional<Day> DateUtilities::weekday(double timestamp) {
  auto w = gregorian().component(CalendarField::weekday, timestamp);
  if (!w) return std::nullopt;
  // The calendar's weekday number is passed on unchanged as the raw value of Day, so the two
  // numberings have to agree.
  return dayFromRawValue(*w);
}

std::optional<Month> DateUtilities::month(double timestamp) {
  auto m = gregorian().component(CalendarField::month, timestamp);
  if (!m) return std::nullopt;
  return monthFromRawValue(*m);
}

std::int64_t DateUtilities::daysInYear(std::int64_t yearValue) {
  Calendar cal = current();
  DateComponents c;
  c.year = yearValue;
  c.month = 1;
  c.day = 1;
  // Any instant inside the year would do for asking its length; the first day is simply one that
  // exists in it.
  auto t = cal.date(c);
  if (!t) return 0;
  return cal.daysInYear(*t).value_or(0);
}

std::int64_t DateUtilities::daysInMonth(std::int64_t yearValue, std::int64_t monthValue) {
  auto first = firstOfMonth(yearValue, monthValue);
  if (!first) return 0;
  return current().daysInMonth(first->timeIntervalSince1970).value_or(0);
}

std::int64_t DateUtilities::dayCount(std::int64_t yearValue, std::int64_t monthValue) {
  return daysInMonth(yearValue, monthValue);
}

std::int64_t DateUtilities::daysInMonthOf(Date date) {
  return current().daysInMonth(date.timeIntervalSince1970).value_or(0);
}

std::optional<platform::Date> DateUtilities::firstOfMonth(std::int64_t yearValue, std::int64_t monthValue) {
  DateComponents c;
  c.year = yearValue;
  // The month is handed over without a range check, unlike in monthOfThisYear; what happens
  // outside the usual months is up to the calendar.
  c.month = monthValue;
  c.day = 1;
  auto t = current().date(c);
  if (!t) return std::nullopt;
  return Date{*t};
}

Day DateUtilities::firstWeekdayOfMonth(std::int64_t yearValue, std::int64_t monthValue) {
  auto first = firstOfMonth(yearValue, monthValue);
  if (!first) return Day::monday;
  return weekday(first->timeIntervalSince1970).value_or(Day::monday);
}

std::int64_t DateUtilities::weeksInMonth(std::int64_t yearValue, std::int64_t monthValue) {
  std::int64_t n = dayCount(yearValue, monthValue);
  auto first = firstOfMonth(yearValue, monthValue);
  std::optional<Day> firstDay = first ? weekday(first->timeIntervalSince1970) : std::nullopt;
  // lead is the number of days in the month's first, possibly partial, week. With 31 days and a
  // dayIndex of 5, lead is 2 and the result is 1 + (29 + 6) / 7 = 6; adding 6 rounds a partial
  // last week up. An unknown weekday counts as a full first week.
  std::int64_t lead = firstDay ? 7 - dayIndex(*firstDay) : 7;
  if (n <= lead) return 1;
  return 1 + (n - lead + 6) / 7;
}

bool DateUtilities::isNextDay(double first, double second) {
  if (!std::isfinite(first) || !std::isfinite(second)) return false;
  // Compares day numbers, not elapsed time: 23:59 and 00:01 two minutes later are one day apart.
  return gregorian().dayNumberDifference(first, second) == 1;
}

std::int64_t DateUtilities::daysBetween(double from, double to) {
  auto days = gregorian().difference(CalendarField::day, from, to);
  // The added one counts the starting day too: instants 36 hours apart give 2, and equal instants
  // give 1.
  return days ? *days + 1 : 0;
}

std::optional<std::int64_t> DateUtilities::daysSince(double timestamp) {
  if (!std::isfinite(timestamp)) return std::nullopt;
  Calendar cal = current();
  // Both ends are taken back to the start of their day, so 23:00 yesterday counts as 1 even when
  // it is only 01:00 now.
  return cal.difference(CalendarField::day, cal.startOfDay(timestamp), cal.startOfDay(now()));
}

double DateUtilities::monthsBefore(std::int64_t months, double timestamp) {
  // The smallest 64-bit value has no positive counterpart, so negating it below would overflow.
  if (months == std::numeric_limits<std::int64_t>::min()) return now();
  return current().adding(CalendarField::month, -months, timestamp).value_or(now());
}

std::vector<double> DateUtilities::lastTwelveMonths() {
  Calendar cal = current();
  double end = todayAt(23, 59);
  std::vector<double> result;
  // Each step starts from today's end, not from the previous result, so a shortened month does not
  // affect the others: from 31 March, k = 1 gives the last day of February but k = 2 still gives
  // 31 January.
  for (int k = 11; k >= 0; --k) result.push_back(movedBy(cal, CalendarField::month, -k, end));
  return result;
}

// ---- Range lists ----

std::vector<DateUtilities::Range> DateUtilities::weekDayRanges(std::int64_t weeksAgo) {
  Calendar cal = current();
  double start = addingWeeks(Date{startOfCurrentWeek()}, -weeksAgo).timeIntervalSince1970;
  return dailyRanges(cal, cal.startOfDay(start), 7);
}

std::vector<DateUtilities::Range> DateUtilities::dayRanges(std::int64_t monthsAgo) {
  Calendar cal = current();
  double start = cal.startOfDay(addingMonths(Date{startOfCurrentMonth()}, -monthsAgo).timeIntervalSince1970);
  // When the month's length is unknown, the count is 0 and the list is empty.
  return dailyRanges(cal, start, cal.daysInMonth(start).value_or(0));
}

std::vector<DateUtilities::Range> DateUtilities::monthRanges(std::int64_t yearsAgo) {
  Calendar cal = current();
  double year = addingYears(Date{startOfCurrentYear()}, -yearsAgo).timeIntervalSince1970;
  std::vector<Range> ranges;
  for (int i = 1; i <= 12; ++i) {
    // Both edges are moved from the same year start, so the end of month i is exactly one second
    // before the start of month i + 1.
    ranges.emplace_back(movedBy(cal, CalendarField::month, i - 1, year),
                        movedBy(cal, CalendarField::month, i, year) - 1);
  }
  return ranges;
}

// ---- Names and labels ----

std::string DateUtilities::weekdayName(Date date) { return formatted(date.timeIntervalSince1970, "EEEE"); }

std::vector<std::string> DateUtilities::weekdayNames() {
  Calendar cal = current();
  double start = startOfCurrentWeek();
  std::vector<std::string> names;
  for (int k = 0; k < 7; ++k) names.push_back(formatted(dayStart(cal, start, k), "EEEE"));
  return names;
}

std::vector<std::string> DateUtilities::weekdayInitials() {
  std::vector<std::string> initials;
  for (const auto& name : weekdayNames()) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    // Works in whole code points: moveIndex32 finds where the first one ends, so a character
    // stored as two UTF-16 units is not cut in half.
    if (text.countChar32() > 1) text.truncate(text.moveIndex32(0, 1));
    std::string first;
    text.toUTF8String(first);
    initials.push_back(first);
  }
  return initials;
}

// "LLL" is the stand-alone form of the month, which some languages write differently from the
// "MMM" form used within a date.
std::string DateUtilities::shortMonthNameOfDate(Date date) { return formatted(date.timeIntervalSince1970, "LLL"); }

std::optional<std::string> DateUtilities::shortMonthName(std::int64_t monthValue) {
  auto t = monthOfThisYear(monthValue);
  if (!t) return std::nullopt;
  return formatted(*t, "LLL");
}

std::optional<std::string> DateUtilities::shortMonthNameForMonth(Month m) { return shortMonthName(rawValue(m)); }

std::vector<std::string> DateUtilities::shortMonthNames() {
  std::vector<std::string> names;
  for (Month m : allMonths()) {
    // A month without a name is skipped, so positions match month numbers only when every name was
    // found.
    if (auto name = shortMonthNameForMonth(m)) names.push_back(*name);
  }
  return names;
}

std::optional<std::string> DateUtilities::monthName(std::int64_t monthValue) {
  auto t = monthOfThisYear(monthValue);
  if (!t) return std::nullopt;
  return formatted(*t, "LLLL");
}

std::string DateUtilities::monthTitle(std::int64_t monthsAgo) {
  return formatted(addingMonths(Date{startOfCurrentMonth()}, -monthsAgo).timeIntervalSince1970, "MMMM yyyy");
}

std::string DateUtilities::yearTitle(std::int64_t yearsAgo) {
  return formatted(addingYears(Date{startOfCurrentYear()}, -yearsAgo).timeIntervalSince1970, "yyyy");
}

std::vector<std::string> DateUtilities::monthLabels() {
  Calendar cal = current();
  double year = startOfCurrentYear();
  std::vector<std::string> labels;
  for (int i = 0; i < 12; ++i) labels.push_back(formatted(movedBy(cal, CalendarField::month, i, year), "MMM"));
  return labels;
}

std::vector<std::string> DateUtilities::dayLabels(std::int64_t monthsAgo) {
  std::vector<std::string> labels;
  // Built from dayRanges, so the labels line up one to one with the ranges for the same month.
  for (const auto& range : dayRanges(monthsAgo)) labels.push_back(formatted(range.first, "dd"));
  return labels;
}

std::string DateUtilities::weekRangeString(std::int64_t weeksAgo) {
  Calendar cal = current();
  double start = cal.startOfDay(addingWeeks(Date{startOfCurrentWeek()}, -weeksAgo).timeIntervalSince1970);
  // Ends on the last second of Sunday, so the text names Sunday and not the following Monday.
  double end = dayStart(cal, start, 7) - 1;
  platform::DateFormatter f;
  f.setStyles(platform::DateStyle::shortStyle, platform::DateStyle::none);
  return f.string(start) + " - " + f.string(end);
}

// ---- Durations and relative texts ----

std::string DateUtilities::durationString(std::int64_t seconds) {
  // 93784 seconds splits into 1, 2, 3 and 4 and reads "01:02:03:04".
  std::int64_t d = seconds / 86400, h = (seconds % 86400) / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
  // Tests both signs instead of taking an absolute value, which would overflow for the smallest
  // 64-bit number.
  auto atLeast = [seconds](std::int64_t unit) { return seconds >= unit || seconds <= -unit; };
  if (atLeast(86400)) return fmt::format("{:02}:{:02}:{:02}:{:02}", d, h, m, s);
  if (atLeast(3600)) return fmt::format("00:{:02}:{:02}:{:02}", h, m, s);
  if (atLeast(60)) return fmt::format("00:00:{:02}:{:02}", m, s);
  if (s != 0) return fmt::format("00:00:00:{:02}", s);
  return "00:00:00:00";
}

std::string DateUtilities::durationString(double seconds) { return durationString(truncated(seconds)); }

std::string DateUtilities::clockString(std::int64_t seconds, bool compact) {
  // Taking the remainder by 86400 drops whole days: 90061 leaves 3661, shown as "01h 01m 01s". In
  // compact form 65 gives "01m 05s", and exactly one day gives "0 s".
  std::int64_t r = seconds % 86400, h = r / 3600, m = (r % 3600) / 60, s = seconds % 60;
  if (!compact || h != 0) return fmt::format("{:02}h {:02}m {:02}s", h, m, s);
  if (m != 0) return fmt::format("{:02}m {:02}s", m, s);
  if (s != 0) return fmt::format("{:02}s", s);
  return "0 s";
}

std::string DateUtilities::clockString(double seconds) { return clockString(truncated(seconds), true); }

std::string DateUtilities::hoursMinutesString(std::int64_t seconds, bool zero) {
  if (zero) seconds = 0;
  std::int64_t m = (seconds % 3600) / 60;
  // Hours are not split into days, so 90000 gives "25h 0m". Below an hour, 125 gives "2m" and 59
  // gives "0h 0m".
  if (seconds >= 3600 || seconds <= -3600) return fmt::format("{}h {}m", seconds / 3600, m);
  if (m == 0) return "0h 0m";
  return fmt::format("{}m", m);
}

std::string DateUtilities::hoursMinutesString(std::optional<double> seconds) {
  if (!seconds) return "0m";
  return hoursMinutesString(truncated(*seconds), false);
}

std::string DateUtilities::timeAgoString(Date date) {
  double e = now() - date.timeIntervalSince1970;
  if (!std::isfinite(e)) return String::placeholder();
  // The tests must stay in ascending order, since each relies on the earlier ones having returned.
  // The singular texts cover one unit up to just under two, so the counted texts after them begin
  // at 2: 7200 / 3600 is 2 hours. "YESTERDAY" here means 24 to 48 hours ago, not the previous
  // calendar day.
  if (e < 60) return withCount(localized("AGO_SECONDS"), truncated(e));
  if (e < 120) return localized("ONE_MINUTE_AGO");
  if (e < 3600) return withCount(localized("MINUTES_AGO"), truncated(e / 60));
  if (e < 7200) return localized("ONE_HOUR_AGO");
  if (e < 86400) return withCount(localized("HOURS_AGO"), truncated(e / 3600));
  if (e < 172800) return localized("YESTERDAY");
  return withCount(localized("DAYS_AGO"), truncated(e / 86400));
}

std::string DateUtilities::relativeDateString(double timestamp) {
  if (!std::isfinite(timestamp)) return String::placeholder();
  Calendar cal = current();
  // Goes by calendar day, not by elapsed time: 23:50 seen at 00:10 already reads as yesterday.
  if (cal.isDateInToday(timestamp)) return localized("TODAY_AT") + " " + shortTime(timestamp);
  if (cal.isDateInYesterday(timestamp)) return localized("YESTERDAY_AT") + " " + shortTime(timestamp);
  platform::DateFormatter f;
  f.setStyles(platform::DateStyle::shortStyle, platform::DateStyle::shortStyle);
  return f.string(timestamp);
}

}  // namespace Baselith
