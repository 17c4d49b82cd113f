/*
 * Turns numbers into locale text through short-lived platform formatters and rounds plain values
 * arithmetically. The float versions widen to double and share the double code, while the
 * DecimalFormatter overloads wrap their value in a platform number and share one formatting
 * method. Text that cannot be made is replaced by a fallback string, so callers get no error.
 */
#include "Baselith/Foundation/NumberFormatting.h"

#include <algorithm>
#include <climits>

#include "Baselith/Foundation/String.h"
#include "platform/core/Locale.h"

namespace Baselith {

// Clamping comes before the narrowing cast, which could otherwise change the value: -3 becomes 0
// and 5000000000 becomes 2147483647.
int fractionDigits(std::int64_t digits) { return static_cast<int>(std::clamp<std::int64_t>(digits, 0, INT_MAX)); }

std::string localizedString(double value, std::int64_t decimals) {
  platform::NumberFormatter formatter;
  // Equal minimum and maximum fix the digit count: with 2 decimals, 2.5 gives 2.50 and 2.999 gives
  // 2.99, with the locale's own separator.
  formatter.minimumFractionDigits = fractionDigits(decimals);
  formatter.maximumFractionDigits = fractionDigits(decimals);
  formatter.rounding = platform::NumberFormatter::Rounding::Down;
  return formatter.format(value).value_or(String::placeholder());
}

std::string localizedString(float value, std::int64_t decimals) {
  return localizedString(static_cast<double>(value), decimals);
}

double roundedToPlaces(double value, std::int64_t places) {
  // Negative places round to the left of the point: 1234 with -2 has the factor 0.01, so 12.34
  // rounds to 12 and gives about 1200.
  const double factor = std::pow(10.0, static_cast<double>(places));
  return std::round(value * factor) / factor;
}

float roundedToPlaces(float value, std::int64_t places) {
  return static_cast<float>(roundedToPlaces(static_cast<double>(value), places));
}

bool isNonFinite(double value) { return !std::isfinite(value); }
bool isNonFinite(float value) { return !std::isfinite(value); }

std::string groupedString(std::int64_t value) {
  platform::NumberFormatter formatter;
  formatter.style = platform::NumberFormatter::Style::Decimal;
  formatter.groupingSeparator = formatter.groupingSeparatorOfLocale();
  return formatter.format(value).value_or(String::empty());
}

std::string currentDecimalSeparator() {
  std::string separator = platform::NumberFormatter().decimalSeparator();
  return separator.empty() ? "." : separator;
}

std::string DecimalFormatter::string(const platform::Number& value, std::optional<std::int64_t> maximumFractionDigits) {
  platform::NumberFormatter formatter;
  // Only the maximum is set, so 2.5 with 2 digits is not padded to 2.50. Without a digit count the
  // limit is 0, and ties go to even: 2.5 gives 2 and 3.5 gives 4.
  formatter.maximumFractionDigits = fractionDigits(maximumFractionDigits.value_or(0));
  // An out-of-range digit count is the only way to get no text.
  return formatter.format(value).value_or(String::placeholder());
}

std::string DecimalFormatter::string(std::int64_t value, std::optional<std::int64_t> digits) {
  return string(platform::Number::fromInt(value), digits);
}
std::string DecimalFormatter::string(std::int32_t value, std::optional<std::int64_t> digits) {
  return string(platform::Number::fromInt32(value), digits);
}
std::string DecimalFormatter::string(std::uint8_t value, std::optional<std::int64_t> digits) {
  return string(platform::Number::fromUInt8(value), digits);
}
std::string DecimalFormatter::string(std::uint32_t value, std::optional<std::int64_t> digits) {
  return string(platform::Number::fromUInt32(value), digits);
}
// Has its own wrapper because values above 2^63 - 1 do not fit the signed 64-bit one.
std::string DecimalFormatter::string(std::uint64_t value, std::optional<std::int64_t> digits) {
  return string(platform::Number::fromUInt64(value), digits);
}
std::string DecimalFormatter::string(float value, std::optional<std::int64_t> digits) {
  return string(platform::Number::fromFloat(value), digits);
}
std::string DecimalFormatter::string(double value, std::optional<std::int64_t> digits) {
  return string(platform::Number::fromDouble(value), digits);
}

}  // namespace Baselith
