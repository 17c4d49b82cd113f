#pragma once
// Days of the week and months of the year with the Gregorian calendar's
// numbers, and texts of elapsed times.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Calendar.h"

namespace Baselith {

// Gregorian weekday numbers (1 is Sunday); declared Monday first, so the
// position (dayIndex) is the index week layouts use: Monday 0 ... Sunday 6.
enum class Day : std::int64_t {
  monday = 2,
  tuesday = 3,
  wednesday = 4,
  thursday = 5,
  friday = 6,
  saturday = 7,
  sunday = 1,
};

// The day with that raw value (1 to 7), absent otherwise.
std::optional<Day> dayFromRawValue(std::int64_t rawValue);
constexpr std::int64_t rawValue(Day d) { return static_cast<std::int64_t>(d); }
// Monday 0 ... Sunday 6.
constexpr int dayIndex(Day d) { return static_cast<int>((rawValue(d) + 5) % 7); }

enum class Month : std::int64_t {
  january = 1,
  february,
  march,
  april,
  may,
  june,
  july,
  august,
  september,
  october,
  november,
  december,
};

// The month with that raw value (1 to 12), absent otherwise.
std::optional<Month> monthFromRawValue(std::int64_t rawValue);
constexpr std::int64_t rawValue(Month m) { return static_cast<std::int64_t>(m); }
// The twelve months, January first.
const std::array<Month, 12>& allMonths();

using platform::DurationUnit;

struct TimeUtilities {
  // "mm:ss.mmm", with hours in front ("h:mm:ss.mmm") from one hour on.
  static std::string stopwatchString(std::uint64_t nanoseconds);
  // The value in `unit`, converted to `target` and rendered for the current
  // locale with the unit's short name and up to three fraction digits.
  static std::string measurementString(std::uint64_t value, DurationUnit unit, DurationUnit target);
  // A negative value counts as zero.
  static std::string measurementString(std::int64_t value, DurationUnit unit, DurationUnit target);
};

}  // namespace Baselith
