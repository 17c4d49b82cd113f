#pragma once
// Locale-aware number texts and rounding helpers. Every text is made with a
// new formatter for the user's locale at the time of the call
// (platform::currentLocaleId()).

#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Number.h"

namespace Baselith {

// The value with exactly `decimals` fraction digits, rounded toward zero, in
// the current locale without grouping; "-" when it cannot be formatted.
std::string localizedString(double value, std::int64_t decimals);
// The value widened to 64 bits, then as above.
std::string localizedString(float value, std::int64_t decimals);
// Fixed entry points: localizedString<2>(value).
template <int Decimals, std::floating_point T>
requires(Decimals >= 1 && Decimals <= 5) std::string localizedString(T value) {
  return localizedString(value, std::int64_t{Decimals});
}

// round(value * 10^places) / 10^places, halves away from zero.
double roundedToPlaces(double value, std::int64_t places);
// The same computed in 64 bits and narrowed.
float roundedToPlaces(float value, std::int64_t places);

bool isNonFinite(double value);
bool isNonFinite(float value);

enum class RoundingRule { toNearestOrAwayFromZero, toNearestOrEven, up, down, towardZero, awayFromZero };

// (value / step) rounded by the rule, times step.
template <std::floating_point T>
T roundedToMultiple(T value, T step, RoundingRule rule) {
  const T quotient = value / step;
  T rounded = quotient;
  switch (rule) {
    case RoundingRule::toNearestOrAwayFromZero:
      rounded = std::round(quotient);
      break;
    case RoundingRule::toNearestOrEven:
      rounded = quotient - std::remainder(quotient, T(1));  // remainder picks the even neighbour on ties
      break;
    case RoundingRule::up:
      rounded = std::ceil(quotient);
      break;
    case RoundingRule::down:
      rounded = std::floor(quotient);
      break;
    case RoundingRule::towardZero:
      rounded = std::trunc(quotient);
      break;
    case RoundingRule::awayFromZero:
      rounded = quotient < 0 ? std::floor(quotient) : std::ceil(quotient);
      break;
  }
  return rounded * step;
}

// The integer in decimal style with the current locale's grouping separator.
std::string groupedString(std::int64_t value);

// The current locale's decimal separator, or "." when it has none.
std::string currentDecimalSeparator();

// Numbers of every width in the current locale with at most the given
// fraction digits (0 when not given), no grouping, ties rounded to even.
struct DecimalFormatter {
  static std::string string(std::int64_t value, std::optional<std::int64_t> maximumFractionDigits = std::nullopt);
  static std::string string(std::int32_t value, std::optional<std::int64_t> maximumFractionDigits = std::nullopt);
  static std::string string(std::uint8_t value, std::optional<std::int64_t> maximumFractionDigits = std::nullopt);
  static std::string string(std::uint32_t value, std::optional<std::int64_t> maximumFractionDigits = std::nullopt);
  static std::string string(std::uint64_t value, std::optional<std::int64_t> maximumFractionDigits = std::nullopt);
  static std::string string(float value, std::optional<std::int64_t> maximumFractionDigits = std::nullopt);
  static std::string string(double value, std::optional<std::int64_t> maximumFractionDigits = std::nullopt);
  static std::string string(const platform::Number& value, std::optional<std::int64_t> maximumFractionDigits);
};

// A digit count from a 64-bit setting, clamped into what a formatter takes.
int fractionDigits(std::int64_t digits);

}  // namespace Baselith
