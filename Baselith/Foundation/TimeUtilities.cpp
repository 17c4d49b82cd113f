/*
 * Turns calendar numbers into enum values and nanosecond counts or durations into text.
 * Measurement texts are converted to the target unit first, then formatted in it.
 */
#include "Baselith/Foundation/TimeUtilities.h"

#include <fmt/format.h>

namespace Baselith {

std::optional<Day> dayFromRawValue(std::int64_t value) {
  // Casting an out-of-range number to the enum would compile and give a value matching no
  // enumerator, so the range is checked first.
  if (value < 1 || value > 7) return std::nullopt;
  return static_cast<Day>(value);
}

std::optional<Month> monthFromRawValue(std::int64_t value) {
  if (value < 1 || value > 12) return std::nullopt;
  return static_cast<Month>(value);
}

const std::array<Month, 12>& allMonths() {
  static const std::array<Month, 12> months = {Month::january,   Month::february, Month::march,    Month::april,
                                               Month::may,       Month::june,     Month::july,     Month::august,
                                               Month::september, Month::october,  Month::november, Month::december};
  return months;
}

std::string TimeUtilities::stopwatchString(std::uint64_t n) {
  constexpr std::uint64_t second = 1'000'000'000ULL;
  constexpr std::uint64_t minute = 60 * second;
  constexpr std::uint64_t hour = 60 * minute;
  // All divisions truncate. 3,725,004,000,000 ns is 62 minutes or 3725 seconds, and prints as
  // "01:02:05.004".
  std::uint64_t ms = n / 1'000'000ULL;
  std::uint64_t s = n / second;
  std::uint64_t m = n / minute;
  std::string head =
      n < hour ? fmt::format("{:02}:{:02}", m, s % 60) : fmt::format("{:02}:{:02}:{:02}", n / hour, m % 60, s % 60);
  return head + fmt::format(".{:03}", ms % 1000);
}

std::string TimeUtilities::measurementString(std::uint64_t value, DurationUnit unit, DurationUnit target) {
  double converted = platform::convertDuration(static_cast<double>(value), unit, target);
  return platform::formatDuration(converted, target);
}

std::string TimeUtilities::measurementString(std::int64_t value, DurationUnit unit, DurationUnit target) {
  // Clamping comes before the cast, which would turn -1 into 2^64 - 1.
  return measurementString(static_cast<std::uint64_t>(value < 0 ? 0 : value), unit, target);
}

}  // namespace Baselith
