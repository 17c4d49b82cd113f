/*
 * Resolves which locale is in force and formats numbers through ICU for it. A process-wide
 * override, guarded by one mutex, takes precedence over the environment, whose answer is computed
 * once and kept. A formatter stores its locale identifier at construction, so a later locale
 * change leaves it untouched. The public format overloads funnel into one template that turns the
 * option fields into an ICU formatter on each call and reports ICU failures as an absent result.
 */
#include "platform/core/Locale.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <locale.h>

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {
std::mutex localeMutex;
// Guarded by localeMutex; empty means that no override is set.
std::string overrideId;

std::string environmentLocale() {
  // The first variable that is set and not empty decides, even when it says "C": with LC_ALL=C and
  // LANG=de_DE the result is "en_US_POSIX".
  for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(var);
    if (!value || !*value) continue;
    std::string id = value;
    // Drop the encoding and modifier: "de_DE.UTF-8@euro" -> "de_DE".
    if (auto cut = id.find_first_of(".@"); cut != std::string::npos) id.resize(cut);
    // Tested after the cut, so "C.UTF-8" counts as "C" and a value such as ".UTF-8", which leaves
    // nothing, is covered too.
    if (id == "C" || id == "POSIX" || id.empty()) return "en_US_POSIX";
    return id;
  }
  return "en_US_POSIX";
}

UNumberFormatRoundingMode icuRounding(NumberFormatter::Rounding r) {
  switch (r) {
    case NumberFormatter::Rounding::Ceiling:
      return UNUM_ROUND_CEILING;
    case NumberFormatter::Rounding::Floor:
      return UNUM_ROUND_FLOOR;
    case NumberFormatter::Rounding::Down:
      return UNUM_ROUND_DOWN;
    case NumberFormatter::Rounding::Up:
      return UNUM_ROUND_UP;
    case NumberFormatter::Rounding::HalfEven:
      return UNUM_ROUND_HALFEVEN;
    case NumberFormatter::Rounding::HalfDown:
      return UNUM_ROUND_HALFDOWN;
    case NumberFormatter::Rounding::HalfUp:
      return UNUM_ROUND_HALFUP;
  }
  return UNUM_ROUND_HALFEVEN;
}

std::string toUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}
}  // namespace

std::string currentLocaleId() {
  std::lock_guard lock(localeMutex);
  if (!overrideId.empty()) return overrideId;
  // Initialised on the first call that finds no override; changes to the environment after that
  // are not seen. The result is returned by value, so no caller reads shared state outside the
  // lock.
  static const std::string fromEnvironment = environmentLocale();
  return fromEnvironment;
}

void setCurrentLocale(std::string localeId) {
  std::lock_guard lock(localeMutex);
  overrideId = std::move(localeId);
}

std::string currentLanguage() {
  icu::Locale loc(currentLocaleId().c_str());
  const char* lang = loc.getLanguage();
  return lang && *lang ? lang : "en";
}

// The inner block releases the mutex before setCurrentLocale takes it again; std::mutex is not
// recursive, so holding it across the call would deadlock. An empty previous_ means there was no
// override, and restoring it brings the environment's locale back.
ScopedLocale::ScopedLocale(std::string localeId) {
  {
    std::lock_guard lock(localeMutex);
    previous_ = overrideId;
  }
  setCurrentLocale(std::move(localeId));
}
ScopedLocale::~ScopedLocale() { setCurrentLocale(previous_); }

NumberFormatter::NumberFormatter(std::string localeId) : localeId_(std::move(localeId)) {}

template <typename T>
std::optional<std::string> NumberFormatter::formatAny(T value) const {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale loc(localeId_.c_str());
  int minFrac = std::max(0, minimumFractionDigits);
  // Raising the maximum to the minimum keeps the range valid for ICU: a minimum of 2 with the
  // default maximum of 0 gives exactly 2 fraction digits.
  int maxFrac = std::max(minFrac, maximumFractionDigits);
  // An explicit usesGrouping wins in both directions; only when it is absent does the style
  // decide.
  bool grouping = usesGrouping.value_or(style == Style::Decimal);
  auto f = icu::number::NumberFormatter::withLocale(loc)
               .precision(icu::number::Precision::minMaxFraction(minFrac, maxFrac))
               .roundingMode(icuRounding(rounding))
               .integerWidth(icu::number::IntegerWidth::zeroFillTo(std::max(0, minimumIntegerDigits)))
               .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF);
  // A custom separator matters only when groups are written, so the symbol table is loaded and
  // altered just for that case.
  if (grouping && groupingSeparator) {
    icu::DecimalFormatSymbols symbols(loc, status);
    if (U_FAILURE(status)) return std::nullopt;
    symbols.setSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol,
                      icu::UnicodeString::fromUTF8(*groupingSeparator));
    f = f.symbols(symbols);
  }
  icu::number::FormattedNumber formatted;
  if constexpr (std::is_same_v<T, double>) {
    formatted = f.formatDouble(value, status);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    formatted = f.formatInt(value, status);
  } else {
    // ICU has no unsigned entry point; a decimal text keeps every digit.
    std::string digits = std::to_string(value);
    formatted = f.formatDecimal(icu::StringPiece(digits.c_str()), status);
  }
  // ICU reports errors through status rather than by throwing, so it is checked after formatting
  // and again after the conversion to text.
  if (U_FAILURE(status)) return std::nullopt;
  icu::UnicodeString text = formatted.toString(status);
  if (U_FAILURE(status)) return std::nullopt;
  return toUtf8(text);
}

std::optional<std::string> NumberFormatter::format(double value) const { return formatAny(value); }
std::optional<std::string> NumberFormatter::format(std::int64_t value) const { return formatAny(value); }
std::optional<std::string> NumberFormatter::format(std::uint64_t value) const { return formatAny(value); }

std::optional<std::string> NumberFormatter::format(const Number& value) const {
  if (value.isFloatingPoint()) return format(value.doubleValue());
  if (value.isSignedInteger()) return format(value.longLongValue());
  // Unsigned values need their own path: 18446744073709551615 read through longLongValue would be
  // formatted as -1.
  return format(value.unsignedLongLongValue());
}

std::string NumberFormatter::decimalSeparator() const {
  UErrorCode status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols symbols(icu::Locale(localeId_.c_str()), status);
  if (U_FAILURE(status)) return ".";
  return toUtf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
}

// Reads the locale's own symbol; the groupingSeparator option has no influence here.
std::string NumberFormatter::groupingSeparatorOfLocale() const {
  UErrorCode status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols symbols(icu::Locale(localeId_.c_str()), status);
  if (U_FAILURE(status)) return "";
  return toUtf8(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
}

std::optional<float> parseFloatInCLocale(std::string_view text) {
  // Created once and kept for the life of the process, so later calls need no new locale object.
  static const locale_t posix = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string copy(text);  // strtof needs a terminated text
  char* end = nullptr;
  const float value = ::strtof_l(copy.c_str(), &end, posix);
  // The end pointer must reach the full length of the copy, so "1.5x" is refused, as is text with
  // an embedded NUL, where strtof stops early. Overflow is not refused: "1e50" yields infinity.
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

}  // namespace platform
