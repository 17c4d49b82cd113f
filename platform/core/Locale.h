#pragma once
// The user's locale, injectable for tests, and ICU-backed number formatting
// with the subset of options the application uses.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Number.h"

namespace platform {

// ICU locale identifier of the user's locale, e.g. "de_DE". Taken from
// LC_ALL, LC_NUMERIC or LANG ("C"/"POSIX" become "en_US_POSIX") unless a test
// or the program set one.
std::string currentLocaleId();
void setCurrentLocale(std::string localeId);  // "" restores the environment's
// Language part of the current locale ("de" for "de_DE").
std::string currentLanguage();

class ScopedLocale {
 public:
  explicit ScopedLocale(std::string localeId);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  std::string previous_;
};

// The text as a single-precision float read the way C reads it in the "C"
// locale (strtof: a full stop as decimal point whatever the user's locale;
// exponents, hexadecimal forms, "inf" and "nan" accepted), when the whole
// text is that number; absent otherwise.
std::optional<float> parseFloatInCLocale(std::string_view text);

// Formats numbers for one locale. Defaults follow a formatter without a
// number style: no grouping, no fraction digits, ties rounded to even.
class NumberFormatter {
 public:
  enum class Style { None, Decimal };
  enum class Rounding { Ceiling, Floor, Down, Up, HalfEven, HalfDown, HalfUp };

  explicit NumberFormatter(std::string localeId = currentLocaleId());

  Style style = Style::None;  // Decimal turns on the locale's grouping
  int minimumFractionDigits = 0;
  int maximumFractionDigits = 0;
  int minimumIntegerDigits = 1;
  Rounding rounding = Rounding::HalfEven;
  std::optional<bool> usesGrouping;              // overrides the style's choice
  std::optional<std::string> groupingSeparator;  // overrides the locale's

  // The text, or absent when the value cannot be formatted.
  std::optional<std::string> format(double value) const;
  std::optional<std::string> format(std::int64_t value) const;
  std::optional<std::string> format(std::uint64_t value) const;
  // Integers of any kind keep every digit; floats format their value.
  std::optional<std::string> format(const Number& value) const;

  const std::string& localeId() const { return localeId_; }
  std::string decimalSeparator() const;
  std::string groupingSeparatorOfLocale() const;

 private:
  template <typename T>
  std::optional<std::string> formatAny(T value) const;
  std::string localeId_;
};

}  // namespace platform
