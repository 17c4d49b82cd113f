/*
 * Wraps ICU behind plain seconds: instants come in as seconds since 1970, are multiplied by 1000
 * for ICU and divided again on the way out. A process-wide zone override, guarded by a mutex,
 * takes precedence over the zone detected once from the system. Each Calendar holds a configured
 * ICU calendar as a template; its calculations work on a clone, since ICU calendars change when a
 * time is set or a field is added. DateFormatter keeps its settings and rebuilds its ICU format
 * from them whenever they change, taking zone and calendar rules from a temporary Calendar. ICU
 * failures mostly surface as an absent value, an empty string or a fallback.
 */
#include "platform/core/Calendar.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/core/Locale.h"
#include "platform/core/Log.h"
#include "platform/core/SmallFile.h"

namespace platform {

namespace {

constexpr std::string_view kCategory = "platform/calendar";

std::string toUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// Guards zoneOverride, where an empty string means that the system's zone applies.
std::mutex zoneMutex;
std::string zoneOverride;

// Detection runs once, on first use; a later change of TZ or of the system's files is not noticed
// by this process.
const std::string& detectedSystemZone() {
  static const std::string zone = systemTimeZoneId(std::getenv("TZ"));
  return zone;
}

// "Europe/Berlin" out of ".../zoneinfo/Europe/Berlin" (also below posix/ or right/).
std::optional<std::string> zoneFromPath(const std::string& path) {
  // Searches from the end, so only the text after the last "zoneinfo/" counts and relative link
  // targets work as well; 9 is the length of that marker.
  auto at = path.rfind("zoneinfo/");
  if (at == std::string::npos) return std::nullopt;
  std::string name = path.substr(at + 9);
  for (const char* prefix : {"posix/", "right/"}) {
    // "posix/Europe/Berlin" becomes "Europe/Berlin", the form ICU knows.
    if (name.rfind(prefix, 0) == 0) name = name.substr(std::string_view(prefix).size());
  }
  if (name.empty()) return std::nullopt;
  return name;
}

// Does not report an unknown zone: ICU answers one with a placeholder zone, recognised here by its
// identifier and replaced by UTC. Callers that must tell the difference ask isKnownTimeZone first.
std::unique_ptr<icu::TimeZone> makeZone(const std::string& zoneId) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
  icu::UnicodeString id;
  if (!zone || zone->getID(id) == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) {
    zone.reset(icu::TimeZone::createTimeZone("UTC"));
  }
  return zone;
}

// Only names the ICU field; the units differ in two cases. ICU's months start at 0 and its finest
// field is the millisecond, so callers shift months by one and scale nanoseconds by 1'000'000.
UCalendarDateFields icuField(CalendarField f) {
  switch (f) {
    case CalendarField::era:
      return UCAL_ERA;
    case CalendarField::year:
      return UCAL_YEAR;
    case CalendarField::month:
      return UCAL_MONTH;
    case CalendarField::day:
      return UCAL_DATE;
    case CalendarField::hour:
      return UCAL_HOUR_OF_DAY;
    case CalendarField::minute:
      return UCAL_MINUTE;
    case CalendarField::second:
      return UCAL_SECOND;
    case CalendarField::nanosecond:
      return UCAL_MILLISECOND;
    case CalendarField::weekday:
      return UCAL_DAY_OF_WEEK;
    case CalendarField::weekOfYear:
      return UCAL_WEEK_OF_YEAR;
    case CalendarField::yearForWeekOfYear:
      return UCAL_YEAR_WOY;
  }
  return UCAL_DATE;
}

// components() fills exactly these fields. A new CalendarField also needs a case in icuField and
// in DateComponents::field, and a place in the order that date() uses.
constexpr CalendarField kAllFields[] = {CalendarField::era,
                                        CalendarField::year,
                                        CalendarField::month,
                                        CalendarField::day,
                                        CalendarField::hour,
                                        CalendarField::minute,
                                        CalendarField::second,
                                        CalendarField::nanosecond,
                                        CalendarField::weekday,
                                        CalendarField::weekOfYear,
                                        CalendarField::yearForWeekOfYear};

// Largest fields first, as additions of several fields are applied.
constexpr CalendarField kAddOrder[] = {CalendarField::era,        CalendarField::year,   CalendarField::month,
                                       CalendarField::weekOfYear, CalendarField::day,    CalendarField::hour,
                                       CalendarField::minute,     CalendarField::second, CalendarField::nanosecond};

// Converts ICU's units back: January is read as 0 and returned as 1, and 250 milliseconds are
// returned as 250'000'000 nanoseconds. The inverse conversions are in date().
std::optional<std::int64_t> readField(icu::Calendar& cal, CalendarField f) {
  UErrorCode status = U_ZERO_ERROR;
  std::int64_t v = cal.get(icuField(f), status);
  if (U_FAILURE(status)) return std::nullopt;
  if (f == CalendarField::month) v += 1;  // ICU counts months from 0
  if (f == CalendarField::nanosecond) v *= 1'000'000;
  return v;
}

// ICU takes field values as int32_t; callers check here before casting, as a larger value would
// otherwise turn into an unrelated one.
bool fitsInt32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Spelled out because ICU numbers its styles the other way round, from full at 0 to short at 3, so
// a cast would swap them.
icu::DateFormat::EStyle icuStyle(DateStyle s) {
  switch (s) {
    case DateStyle::none:
      return icu::DateFormat::kNone;
    case DateStyle::shortStyle:
      return icu::DateFormat::kShort;
    case DateStyle::medium:
      return icu::DateFormat::kMedium;
    case DateStyle::longStyle:
      return icu::DateFormat::kLong;
    case DateStyle::full:
      return icu::DateFormat::kFull;
  }
  return icu::DateFormat::kNone;
}

}  // namespace

Date Date::now() { return Date{clock().now()}; }

// ---- Time zones ---------------------------------------------------------

bool isKnownTimeZone(const std::string& zoneId) {
  if (zoneId.empty()) return false;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
  icu::UnicodeString id;
  return zone && zone->getID(id) != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

std::string systemTimeZoneId(const char* tzValue, const std::string& localtimePath,
                             const std::string& timezoneFilePath) {
  // A TZ that is set settles the matter: even an unusable value ends in UTC and the two files are
  // not consulted.
  if (tzValue) {
    std::string tz = tzValue;
    // ":Europe/Berlin" and "Europe/Berlin" mean the same.
    if (!tz.empty() && tz[0] == ':') tz.erase(0, 1);
    if (tz.empty()) return "UTC";
    if (tz[0] == '/') {
      if (auto name = zoneFromPath(tz); name && isKnownTimeZone(*name)) return *name;
    } else if (isKnownTimeZone(tz)) {
      return tz;
    }
    logWarning(kCategory, "TZ=\"{}\" names no known time zone; using UTC", tz);
    return "UTC";
  }
  char buffer[4096];
  // readlink returns the length and adds no terminator, hence the string built from n below. When
  // the path is a regular file instead of a link, it returns -1 and the search goes on to the time
  // zone file.
  ssize_t n = ::readlink(localtimePath.c_str(), buffer, sizeof buffer - 1);
  if (n > 0) {
    if (auto name = zoneFromPath(std::string(buffer, static_cast<size_t>(n))); name && isKnownTimeZone(*name)) {
      return *name;
    }
  }
  if (auto text = readSmallFile(timezoneFilePath, 4096)) {
    // Without a newline find gives npos, and substr then takes the whole text.
    std::string line = text->substr(0, text->find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
    if (isKnownTimeZone(line)) return line;
  }
  return "UTC";
}

std::string currentTimeZoneId() {
  {
    // The lock covers only the copy of the override. It is released before detection, which may
    // read files and write to the log.
    std::lock_guard lock(zoneMutex);
    if (!zoneOverride.empty()) return zoneOverride;
  }
  return detectedSystemZone();
}

bool setCurrentTimeZone(std::string zoneId) {
  // The empty string skips the check because it is the request to drop the override, not a zone
  // name.
  if (!zoneId.empty() && !isKnownTimeZone(zoneId)) {
    logWarning(kCategory, "unknown time zone \"{}\" ignored", zoneId);
    return false;
  }
  std::lock_guard lock(zoneMutex);
  zoneOverride = std::move(zoneId);
  return true;
}

// Remembers the override itself and not the zone in effect, so that an empty one restores "follow
// the system". An unknown zoneId is refused by setCurrentTimeZone and leaves the zone as it was.
// Nested scopes must end in reverse order of creation, or an older value overwrites a newer one.
ScopedTimeZone::ScopedTimeZone(std::string zoneId) {
  {
    std::lock_guard lock(zoneMutex);
    previous_ = zoneOverride;
  }
  setCurrentTimeZone(std::move(zoneId));
}
ScopedTimeZone::~ScopedTimeZone() { setCurrentTimeZone(previous_); }

int timeZoneOffset(const std::string& zoneId, double at) {
  auto zone = makeZone(zoneId);
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // The false says that the time is UTC and not wall time. For Berlin in summer raw and dst are
  // 3'600'000 ms each, which gives 7200 seconds.
  zone->getOffset(at * 1000.0, false, raw, dst, status);
  if (U_FAILURE(status)) return 0;
  return (raw + dst) / 1000;
}

// ---- Calendars ----------------------------------------------------------

std::optional<std::int64_t>& DateComponents::field(CalendarField f) {
  // Reuses the switch of the const overload; removing const is allowed because this object is not
  // const here.
  return const_cast<std::optional<std::int64_t>&>(std::as_const(*this).field(f));
}

const std::optional<std::int64_t>& DateComponents::field(CalendarField f) const {
  switch (f) {
    case CalendarField::era:
      return era;
    case CalendarField::year:
      return year;
    case CalendarField::month:
      return month;
    case CalendarField::day:
      return day;
    case CalendarField::hour:
      return hour;
    case CalendarField::minute:
      return minute;
    case CalendarField::second:
      return second;
    case CalendarField::nanosecond:
      return nanosecond;
    case CalendarField::weekday:
      return weekday;
    case CalendarField::weekOfYear:
      return weekOfYear;
    case CalendarField::yearForWeekOfYear:
      return yearForWeekOfYear;
  }
  return day;
}

std::string Calendar::currentLocaleIdForCalendar() { return currentLocaleId(); }

// The ICU calendar takes ownership of the zone passed to it, which is why it is released from its
// pointer. An unknown zoneId computes in UTC, though timeZoneId() still returns the text as given.
Calendar::Calendar(Kind kind, const std::string& zoneId, const std::string& localeId) : zoneId_(zoneId) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale(localeId.c_str());
  auto zone = makeZone(zoneId);
  if (kind == Kind::gregorian) {
    cal_ = std::make_unique<icu::GregorianCalendar>(zone.release(), locale, status);
  } else {
    cal_.reset(icu::Calendar::createInstance(zone.release(), locale, status));
  }
  if (U_FAILURE(status) || !cal_) {
    // ICU always has the Gregorian calendar and the root locale.
    status = U_ZERO_ERROR;
    // Needs a zone of its own, as the first one was already handed over to ICU in the failed
    // attempt.
    cal_ = std::make_unique<icu::GregorianCalendar>(makeZone(zoneId).release(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) fatal(kCategory, "ICU cannot create a Gregorian calendar");
  }
  // Lenient means that values out of range carry over instead of failing: 31 February 2023 becomes
  // 3 March.
  cal_->setLenient(true);
  // When clocks go back and 01:30 occurs twice, the earlier one is meant.
  cal_->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
  // When clocks jump from 02:00 to 03:00, a wall time of 02:30 is read with the offset before the
  // change and becomes 03:30.
  cal_->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
}

// Clones the ICU calendar, so a first weekday set on one copy does not affect the other. No move
// operations are declared, so std::move copies too.
Calendar::Calendar(const Calendar& other) : zoneId_(other.zoneId_), cal_(other.cal_->clone()) {}

Calendar& Calendar::operator=(const Calendar& other) {
  if (this != &other) {
    zoneId_ = other.zoneId_;
    cal_.reset(other.cal_->clone());
  }
  return *this;
}

Calendar::~Calendar() = default;

int Calendar::firstWeekday() const { return cal_->getFirstDayOfWeek(); }

void Calendar::setFirstWeekday(int weekday) {
  // Values outside 1 to 7 are ignored. The first weekday decides where weeks begin and thus
  // affects weekOfYear and yearForWeekOfYear.
  if (weekday >= 1 && weekday <= 7) cal_->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(weekday));
}

DateComponents Calendar::components(double t) const {
  std::unique_ptr<icu::Calendar> cal(cal_->clone());
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(t * 1000.0, status);
  DateComponents c;
  // When the time cannot be set, all fields are still absent.
  if (U_FAILURE(status)) return c;
  for (CalendarField f : kAllFields) c.field(f) = readField(*cal, f);
  return c;
}

std::optional<std::int64_t> Calendar::component(CalendarField field, double t) const {
  std::unique_ptr<icu::Calendar> cal(cal_->clone());
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(t * 1000.0, status);
  if (U_FAILURE(status)) return std::nullopt;
  return readField(*cal, field);
}

std::optional<double> Calendar::date(const DateComponents& c) const {
  std::unique_ptr<icu::Calendar> cal(cal_->clone());
  // Drops the template's own time, so that fields not given take their defaults and not today's
  // values.
  cal->clear();
  // The week-based fields first, so that explicit year, month and day win
  // when both are given (ICU resolves by the fields set last).
  for (CalendarField f :
       {CalendarField::yearForWeekOfYear, CalendarField::weekOfYear, CalendarField::weekday, CalendarField::era,
        CalendarField::year, CalendarField::month, CalendarField::day, CalendarField::hour, CalendarField::minute,
        CalendarField::second, CalendarField::nanosecond}) {
    const auto& v = c.field(f);
    if (!v) continue;
    std::int64_t value = *v;
    if (f == CalendarField::month) value -= 1;
    // 250'000'000 nanoseconds become 250 milliseconds; anything finer than a millisecond is
    // dropped.
    if (f == CalendarField::nanosecond) value /= 1'000'000;
    if (!fitsInt32(value)) return std::nullopt;
    cal->set(icuField(f), static_cast<int32_t>(value));
  }
  UErrorCode status = U_ZERO_ERROR;
  UDate ms = cal->getTime(status);
  if (U_FAILURE(status) || !std::isfinite(ms)) return std::nullopt;
  return ms / 1000.0;
}

std::optional<double> Calendar::adding(CalendarField field, std::int64_t n, double t) const {
  DateComponents delta;
  delta.field(field) = n;
  return adding(delta, t);
}

std::optional<double> Calendar::adding(const DateComponents& delta, double t) const {
  if (!std::isfinite(t)) return std::nullopt;
  std::unique_ptr<icu::Calendar> cal(cal_->clone());
  UErrorCode status = U_ZERO_ERROR;
  double ms = t * 1000.0;
  cal->setTime(ms, status);
  bool touchesMilliseconds = false;
  // The order changes the result: 30 January 2023 plus one month and one day goes to 28 February
  // and then 1 March, while adding the day first would end on 28 February.
  for (CalendarField f : kAddOrder) {
    const auto& v = delta.field(f);
    if (!v || *v == 0) continue;
    std::int64_t value = *v;
    if (f == CalendarField::nanosecond) {
      value /= 1'000'000;
      touchesMilliseconds = true;
    }
    // Checked after scaling, since nanoseconds may exceed the 32-bit range while their
    // milliseconds fit.
    if (!fitsInt32(value)) return std::nullopt;
    cal->add(icuField(f), static_cast<int32_t>(value), status);
    if (U_FAILURE(status)) return std::nullopt;
  }
  UDate result = cal->getTime(status);
  if (U_FAILURE(status) || !std::isfinite(result)) return std::nullopt;
  // ICU works in whole milliseconds; keep the caller's fraction below that.
  if (!touchesMilliseconds) result += ms - std::floor(ms);
  return result / 1000.0;
}

// Reads which day the instant falls on, clears everything and sets only that day, which leaves the
// time at 00:00. The extended year runs on across eras, so year and day of year name the day
// without an era: 3 March 2021, 15:00 gives 2021 and 62.
double Calendar::startOfDay(double t) const {
  std::unique_ptr<icu::Calendar> cal(cal_->clone());
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(t * 1000.0, status);
  int32_t y = cal->get(UCAL_EXTENDED_YEAR, status);
  int32_t doy = cal->get(UCAL_DAY_OF_YEAR, status);
  cal->clear();
  cal->set(UCAL_EXTENDED_YEAR, y);
  cal->set(UCAL_DAY_OF_YEAR, doy);
  UDate ms = cal->getTime(status);
  // Where midnight is skipped, 00:00 moves forward by the gap: the day's first instant.
  if (U_FAILURE(status)) return t;
  return ms / 1000.0;
}

// Adding a day keeps the wall time, so where today began at 01:00 because midnight was skipped,
// the sum is 01:00 tomorrow. The second startOfDay brings that back to 00:00. If the addition
// fails, a day of 86400 seconds is assumed.
double Calendar::startOfNextDay(double t) const {
  double start = startOfDay(t);
  auto next = adding(CalendarField::day, 1, start);
  return next ? startOfDay(*next + 1) : start + 86400;
}

std::optional<std::int64_t> Calendar::daysInMonth(double t) const {
  std::unique_ptr<icu::Calendar> cal(cal_->clone());
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(t * 1000.0, status);
  // Counts both ends: February 2024 gives 29 - 1 + 1 = 29.
  int32_t n = cal->getActualMaximum(UCAL_DATE, status) - cal->getActualMinimum(UCAL_DATE, status) + 1;
  if (U_FAILURE(status)) return std::nullopt;
  return n;
}

std::optional<std::int64_t> Calendar::daysInYear(double t) const {
  std::unique_ptr<icu::Calendar> cal(cal_->clone());
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(t * 1000.0, status);
  int32_t n = cal->getActualMaximum(UCAL_DAY_OF_YEAR, status) - cal->getActualMinimum(UCAL_DAY_OF_YEAR, status) + 1;
  if (U_FAILURE(status)) return std::nullopt;
  return n;
}

// Counts completed steps of the field: from 1 January 12:00 to 3 January 11:00 is 1 day, as the
// second has not elapsed, whereas dayNumberDifference gives 2.
std::optional<std::int64_t> Calendar::difference(CalendarField field, double from, double to) const {
  if (!std::isfinite(from) || !std::isfinite(to)) return std::nullopt;
  std::unique_ptr<icu::Calendar> cal(cal_->clone());
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(from * 1000.0, status);
  int32_t n = cal->fieldDifference(to * 1000.0, icuField(field), status);
  if (U_FAILURE(status)) return std::nullopt;
  return n;
}

// ICU's Julian day changes at midnight in the calendar's own zone, so the time of day plays no
// part: 23:59 to 00:01 is 1, and an earlier `to` gives a negative number.
std::int64_t Calendar::dayNumberDifference(double from, double to) const {
  std::unique_ptr<icu::Calendar> cal(cal_->clone());
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(from * 1000.0, status);
  std::int64_t a = cal->get(UCAL_JULIAN_DAY, status);
  cal->setTime(to * 1000.0, status);
  std::int64_t b = cal->get(UCAL_JULIAN_DAY, status);
  return b - a;
}

bool Calendar::isDateInToday(double t) const { return dayNumberDifference(t, clock().now()) == 0; }
// The difference runs from t to now, so yesterday is 1 and tomorrow would be -1.
bool Calendar::isDateInYesterday(double t) const { return dayNumberDifference(t, clock().now()) == 1; }

// ---- Formatting ---------------------------------------------------------

DateFormatter::DateFormatter(const std::string& localeId, const std::string& zoneId, Calendar::Kind kind)
    : localeId_(localeId), zoneId_(zoneId), kind_(kind) {}

DateFormatter::~DateFormatter() = default;

// Switches to pattern mode; the pattern stays in force until setStyles is called.
void DateFormatter::setPattern(std::string_view pattern) {
  pattern_ = std::string(pattern);
  usePattern_ = true;
  rebuild();
}

// A skeleton lists the wanted fields, and the locale decides order and punctuation: "yMMMd"
// becomes "MMM d, y" in US English. If ICU cannot supply a pattern, the skeleton itself serves as
// one.
void DateFormatter::setLocalizedPatternFromTemplate(std::string_view skeleton) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icu::Locale(localeId_.c_str()), status));
  if (U_FAILURE(status)) {
    setPattern(skeleton);
    return;
  }
  icu::UnicodeString best = generator->getBestPattern(
      icu::UnicodeString::fromUTF8(icu::StringPiece(skeleton.data(), skeleton.size())), status);
  setPattern(U_FAILURE(status) ? std::string(skeleton) : toUtf8(best));
}

// Leaves pattern mode. With both styles none, rebuild() creates no format and string() returns the
// empty string.
void DateFormatter::setStyles(DateStyle dateStyle, DateStyle timeStyle) {
  dateStyle_ = dateStyle;
  timeStyle_ = timeStyle;
  usePattern_ = false;
  rebuild();
}

// Must run after each change of pattern or styles. The old format is dropped first, so a failure
// leaves none at all instead of one with outdated settings.
void DateFormatter::rebuild() {
  format_.reset();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale(localeId_.c_str());
  if (usePattern_) {
    format_ = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern_), locale, status);
  } else if (dateStyle_ != DateStyle::none || timeStyle_ != DateStyle::none) {
    format_.reset(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle_), icuStyle(timeStyle_), locale));
  }
  if (U_FAILURE(status)) format_.reset();
  if (!format_) return;
  Calendar calendar(kind_, zoneId_, localeId_);
  // ICU copies the calendar, so the local one may end with this function.
  format_->setCalendar(calendar.icu());
  format_->setTimeZone(calendar.icu().getTimeZone());
  // Has to follow setCalendar: leniency belongs to the calendar, and the one just set is lenient.
  // Strict parsing refuses 30 February instead of moving it into March.
  format_->setLenient(false);
}

std::string DateFormatter::string(double t) const {
  if (!format_ || !std::isfinite(t)) return "";
  icu::UnicodeString out;
  format_->format(t * 1000.0, out);
  return toUtf8(out);
}

std::optional<double> DateFormatter::date(std::string_view text) const {
  if (!format_) return std::nullopt;
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  icu::ParsePosition position(0);
  UDate ms = format_->parse(input, position);
  // parse returns 0 on failure, which is also a valid instant, so success is judged by the
  // position. With "yyyy-MM-dd" the text "2024-05-01x" stops at 10 of 11 units and is refused.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length() || input.isEmpty()) return std::nullopt;
  return ms / 1000.0;
}

std::string DateFormatter::pattern() const {
  if (!format_) return "";
  // Asks the built format and not pattern_, so that a formatter set up with styles can report its
  // pattern too.
  if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format_.get())) {
    icu::UnicodeString p;
    simple->toPattern(p);
    return toUtf8(p);
  }
  return "";
}

// ---- Durations ----------------------------------------------------------

namespace {
double secondsPer(DurationUnit u) {
  switch (u) {
    case DurationUnit::hours:
      return 3600.0;
    case DurationUnit::minutes:
      return 60.0;
    case DurationUnit::seconds:
      return 1.0;
    case DurationUnit::milliseconds:
      return 1e-3;
    case DurationUnit::microseconds:
      return 1e-6;
    case DurationUnit::nanoseconds:
      return 1e-9;
  }
  return 1.0;
}

icu::MeasureUnit icuUnit(DurationUnit u) {
  switch (u) {
    case DurationUnit::hours:
      return icu::MeasureUnit::getHour();
    case DurationUnit::minutes:
      return icu::MeasureUnit::getMinute();
    case DurationUnit::seconds:
      return icu::MeasureUnit::getSecond();
    case DurationUnit::milliseconds:
      return icu::MeasureUnit::getMillisecond();
    case DurationUnit::microseconds:
      return icu::MeasureUnit::getMicrosecond();
    case DurationUnit::nanoseconds:
      return icu::MeasureUnit::getNanosecond();
  }
  return icu::MeasureUnit::getSecond();
}
}  // namespace

double convertDuration(double value, DurationUnit from, DurationUnit to) {
  // Returns the value untouched, free of the rounding that a multiplication and division could
  // add.
  if (from == to) return value;
  // Goes through seconds: 90 minutes to hours is 90 * 60 / 3600 = 1.5.
  return value * secondsPer(from) / secondsPer(to);
}

// Does not convert between units: 90 minutes stay minutes and are not shown as hours. At most
// three fraction digits are kept, so 1.23456 shows as 1.235 in English; an ICU failure gives the
// empty string.
std::string formatDuration(double value, DurationUnit unit, const std::string& localeId) {
  UErrorCode status = U_ZERO_ERROR;
  auto formatted = icu::number::NumberFormatter::withLocale(icu::Locale(localeId.c_str()))
                       .unit(icuUnit(unit))
                       .unitWidth(UNUM_UNIT_WIDTH_SHORT)
                       .precision(icu::number::Precision::maxFraction(3))
                       .formatDouble(value, status);
  if (U_FAILURE(status)) return "";
  icu::UnicodeString text = formatted.toString(status);
  return U_FAILURE(status) ? "" : toUtf8(text);
}

}  // namespace platform
