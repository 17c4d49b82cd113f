/*
 * Turns the clock's present instant into lists of noon instants, one per day of a week or month,
 * and formats such lists into column labels. The helpers at the top find the first day and step on
 * from it; the public functions choose which start and how many days. The axis functions stand
 * apart from the dates: they take traffic values, get the maximum from the bar graph's own scale
 * and cut it into quarters. Nothing is kept between calls, so two calls on either side of midnight
 * may answer for different days.
 */
#include "Ostravo_Pro/Windows/TrafficPeriods.h"

#include <algorithm>
#include <optional>

#include "Baselith/Foundation/DiskUtilities.h"
#include "Ostravo_Pro/Database/Database.h"
#include "Vistel/Graphs/DoubleBarGraph.h"
#include "platform/core/Calendar.h"
#include "platform/core/Clock.h"

namespace Ostravo {
namespace {

using platform::Calendar;
using platform::CalendarField;

Calendar gregorian() {
  Calendar calendar(Calendar::Kind::gregorian);
  calendar.setFirstWeekday(2);  // Monday
  return calendar;
}

// Noon of the day of the instant.
std::optional<double> noonOf(const Calendar& calendar, double t) {
  auto c = calendar.components(t);
  platform::DateComponents noon;
  noon.year = c.year;
  noon.era = c.era;
  noon.month = c.month;
  noon.day = c.day;
  noon.hour = 12;
  return calendar.date(noon);
}

// Noon of the Monday of the instant's week.
std::optional<double> weekStart(const Calendar& calendar, double t) {
  auto noon = noonOf(calendar, t);
  auto weekday = calendar.component(CalendarField::weekday, t);  // 1 Sunday ... 7 Saturday
  if (!noon || !weekday) return std::nullopt;
  // Days back to Monday: Monday (2) gives 7 % 7 = 0, Wednesday (4) gives 9 % 7 = 2, Sunday (1)
  // gives 6 % 7 = 6, so a Sunday closes the week that began six days before it.
  const std::int64_t sinceMonday = (*weekday + 5) % 7;
  return calendar.adding(CalendarField::day, -sinceMonday, *noon);
}

// Noon of the first of the instant's month, moved by `months`.
std::optional<double> monthStart(const Calendar& calendar, double t, std::int64_t months) {
  auto c = calendar.components(t);
  platform::DateComponents first;
  first.era = c.era;
  first.year = c.year;
  first.month = c.month;
  first.day = 1;
  first.hour = 12;
  auto start = calendar.date(first);
  // The month step starts from day 1, which every month has; from a 31st it could land in a month
  // without that day.
  if (!start || months == 0) return start;
  return calendar.adding(CalendarField::month, months, *start);
}

// `count` days from `start` on, stepping by calendar days; a day the
// calendar cannot form is left out.
std::vector<double> days(const Calendar& calendar, std::optional<double> start, std::int64_t count) {
  std::vector<double> out;
  if (!start) return out;
  // Each day is counted from the start, not from the day before, so one that cannot be formed does
  // not stop those after it.
  for (std::int64_t k = 0; k < count; ++k) {
    if (auto d = calendar.adding(CalendarField::day, k, *start)) out.push_back(*d);
  }
  return out;
}

std::vector<double> monthDates(std::int64_t months) {
  const Calendar calendar = gregorian();
  auto start = monthStart(calendar, platform::clock().now(), months);
  if (!start) return {};
  // The length is that of the moved month, not of today's: in March, months = -1 asks for February
  // and gives 28 or 29. An unknown length counts as 0 and gives an empty list.
  return days(calendar, start, calendar.daysInMonth(*start).value_or(0));
}

std::vector<std::string> labels(const std::vector<double>& dates, const char* pattern) {
  platform::DateFormatter formatter(Calendar::currentLocaleIdForCalendar(), platform::currentTimeZoneId(),
                                    Calendar::Kind::gregorian);
  formatter.setPattern(pattern);
  std::vector<std::string> out;
  out.reserve(dates.size());
  for (double d : dates) out.push_back(formatter.string(d));
  return out;
}

}  // namespace

std::vector<double> Helper::currentWeekDates() {
  const Calendar calendar = gregorian();
  return days(calendar, weekStart(calendar, platform::clock().now()), 7);
}

std::vector<double> Helper::previousWeekDates() {
  const Calendar calendar = gregorian();
  auto start = weekStart(calendar, platform::clock().now());
  if (start) start = calendar.adding(CalendarField::day, -7, *start);
  return days(calendar, start, 7);
}

std::vector<double> Helper::currentMonthDates() { return monthDates(0); }

std::vector<double> Helper::previousMonthDates() { return monthDates(-1); }

std::vector<std::pair<std::int32_t, std::int32_t>> Helper::lastYearMonths() {
  // Reversed so that index 11 is the current month. TrafficViewController::daysOfColumn() uses a
  // column number as the index here, so this order has to match the graph's columns.
  auto months = lastTwelveMonths();
  std::reverse(months.begin(), months.end());
  return months;
}

std::vector<std::string> Helper::weekdayLabels() { return labels(currentWeekDates(), "EEEE"); }

std::vector<std::string> Helper::currentMonthLabels() { return labels(currentMonthDates(), "dd"); }

std::vector<std::string> Helper::previousMonthLabels() { return labels(previousMonthDates(), "dd"); }

std::uint64_t Helper::axisMaximum(const std::vector<TrafficTotals>& values) {
  std::vector<Vistel::DoubleBarGraph::Item> items;
  items.reserve(values.size());
  for (const auto& v : values) items.emplace_back(v.download, v.upload);
  return Vistel::DoubleBarGraph::scaleMaximum(items);
}

std::vector<std::string> Helper::axisLabels(const std::vector<TrafficTotals>& values) {
  const std::uint64_t a = axisMaximum(values);
  // Dividing before multiplying keeps quarter * 3 from overflowing even at the largest 64-bit
  // maximum. With 41943040 the steps are 10485760, 20971520 and 31457280.
  const std::uint64_t quarter = a / 4;
  return {Baselith::DiskUtilities::sizeString(0), Baselith::DiskUtilities::sizeString(quarter),
          Baselith::DiskUtilities::sizeString(a / 2), Baselith::DiskUtilities::sizeString(quarter * 3),
          Baselith::DiskUtilities::sizeString(a)};
}

}  // namespace Ostravo
