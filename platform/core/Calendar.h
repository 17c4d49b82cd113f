#pragma once
// Calendars, time zones and date formatting on ICU. Three things are
// injectable so that every result can be pinned in tests: the time zone
// (the system's, from TZ or /etc/localtime, unless set), the locale
// (platform::currentLocaleId()) and "now" (platform::clock()). Nothing here
// touches the C library's global time-zone state (no localtime or mktime).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
class DateFormat;
U_NAMESPACE_END

namespace platform {

// An instant: seconds since 1 January 1970, 00:00 UTC.
struct Date {
  double timeIntervalSince1970 = 0;

  static Date now();
  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
};

// ---- Time zones ---------------------------------------------------------

// The time zone in use: the one set by setCurrentTimeZone, else the system's.
std::string currentTimeZoneId();
// Sets the time zone for the whole process; "" returns to the system's.
// An identifier ICU does not know is refused (logged, nothing changes).
bool setCurrentTimeZone(std::string zoneId);

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(std::string zoneId);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::string previous_;
};

// The system's time zone as the C library would pick it: TZ when set (a
// zone name, optionally after ':' or as a path into a zoneinfo folder; set
// but empty or unknown means UTC), otherwise the zone that /etc/localtime
// links to, otherwise the name in /etc/timezone, otherwise "UTC".
// The paths are parameters so tests can point them at fixtures.
std::string systemTimeZoneId(const char* tzValue, const std::string& localtimePath = "/etc/localtime",
                             const std::string& timezoneFilePath = "/etc/timezone");
// True when ICU knows the zone.
bool isKnownTimeZone(const std::string& zoneId);
// Seconds east of UTC of the zone at the instant (daylight saving included).
int timeZoneOffset(const std::string& zoneId, double at);

// ---- Calendars ----------------------------------------------------------

enum class CalendarField {
  era,
  year,
  month,  // 1 to 12 (13 in calendars with a leap month)
  day,    // day of the month
  hour,
  minute,
  second,
  nanosecond,
  weekday,  // 1 Sunday ... 7 Saturday
  weekOfYear,
  yearForWeekOfYear,
};

// Calendar fields; an absent field is not used (reading) or takes its
// lowest value (forming a date).
struct DateComponents {
  std::optional<std::int64_t> era, year, month, day, hour, minute, second, nanosecond, weekday, weekOfYear,
      yearForWeekOfYear;
  std::optional<std::int64_t>& field(CalendarField f);
  const std::optional<std::int64_t>& field(CalendarField f) const;
};

// One calendar (the locale's own, or Gregorian) in one time zone. Date
// arithmetic does not wrap: a carry moves into the larger fields, adding a
// month to 31 January gives the last day of February, and adding days keeps
// the wall-clock time across daylight-saving changes. A wall time that a
// change skips moves forward by the gap; a repeated one means its first
// occurrence. A copy is independent of the original.
class Calendar {
 public:
  enum class Kind { current, gregorian };

  explicit Calendar(Kind kind = Kind::current, const std::string& zoneId = currentTimeZoneId(),
                    const std::string& localeId = currentLocaleIdForCalendar());
  Calendar(const Calendar& other);
  Calendar& operator=(const Calendar& other);
  ~Calendar();

  // The locale used when none is given (platform::currentLocaleId()).
  static std::string currentLocaleIdForCalendar();

  const std::string& timeZoneId() const { return zoneId_; }
  // 1 Sunday ... 7 Saturday.
  int firstWeekday() const;
  void setFirstWeekday(int weekday);

  // Every field of the instant.
  DateComponents components(double t) const;
  std::optional<std::int64_t> component(CalendarField field, double t) const;
  // The instant the components name, absent when they name none.
  std::optional<double> date(const DateComponents& c) const;
  // The instant moved by n of the field (day, weekOfYear = 7 days, month, year, ...).
  std::optional<double> adding(CalendarField field, std::int64_t n, double t) const;
  // Adds several fields, the larger ones first.
  std::optional<double> adding(const DateComponents& delta, double t) const;
  // The first instant of the instant's day (01:00 where midnight is skipped).
  double startOfDay(double t) const;
  // The first instant of the next day.
  double startOfNextDay(double t) const;
  // Number of days of the instant's month or year.
  std::optional<std::int64_t> daysInMonth(double t) const;
  std::optional<std::int64_t> daysInYear(double t) const;
  // Whole units of the field from one instant to the other (negative when
  // `to` is earlier); days count elapsed calendar days at the same wall time.
  std::optional<std::int64_t> difference(CalendarField field, double from, double to) const;
  // Calendar days from the day of `from` to the day of `to` (0 on the same day).
  std::int64_t dayNumberDifference(double from, double to) const;
  bool isDateInToday(double t) const;
  bool isDateInYesterday(double t) const;

  const icu::Calendar& icu() const { return *cal_; }

 private:
  std::string zoneId_;
  std::unique_ptr<icu::Calendar> cal_;
};

// ---- Formatting ---------------------------------------------------------

// Date formatter styles with the platform's numbers: 0 none, 1 short,
// 2 medium, 3 long, 4 full.
enum class DateStyle { none = 0, shortStyle = 1, medium = 2, longStyle = 3, full = 4 };

// Formats and parses dates with a pattern (Unicode date field symbols), a
// pattern made from a skeleton for the locale, or date and time styles.
// Defaults: current locale, calendar and time zone; a formatter without a
// pattern or styles formats to the empty string. Parsing is strict and must
// consume the whole text.
class DateFormatter {
 public:
  explicit DateFormatter(const std::string& localeId = Calendar::currentLocaleIdForCalendar(),
                         const std::string& zoneId = currentTimeZoneId(),
                         Calendar::Kind kind = Calendar::Kind::current);
  ~DateFormatter();
  DateFormatter(const DateFormatter&) = delete;
  DateFormatter& operator=(const DateFormatter&) = delete;

  void setPattern(std::string_view pattern);
  // The locale's best pattern for a skeleton such as "MMMM".
  void setLocalizedPatternFromTemplate(std::string_view skeleton);
  void setStyles(DateStyle dateStyle, DateStyle timeStyle);

  std::string string(double t) const;
  std::optional<double> date(std::string_view text) const;
  std::string pattern() const;

 private:
  void rebuild();
  std::string localeId_;
  std::string zoneId_;
  Calendar::Kind kind_;
  std::string pattern_;
  DateStyle dateStyle_ = DateStyle::none;
  DateStyle timeStyle_ = DateStyle::none;
  bool usePattern_ = false;
  std::unique_ptr<icu::DateFormat> format_;
};

// ---- Durations ----------------------------------------------------------

enum class DurationUnit { hours, minutes, seconds, milliseconds, microseconds, nanoseconds };

double convertDuration(double value, DurationUnit from, DurationUnit to);
// The value with the unit's short name ("1.5 min"), up to three fraction digits.
std::string formatDuration(double value, DurationUnit unit,
                           const std::string& localeId = Calendar::currentLocaleIdForCalendar());

}  // namespace platform
