/*
 * Fixes the exact texts that sizes, rates, plain numbers and stored values turn into, and the
 * rounding behind them. The cases are tables run under an English and a German locale, which
 * differ in decimal and grouping signs. Size and rate texts must be the same in both, while number
 * texts must follow the locale. Because the locale is switched by a scoped guard, each text has to
 * be produced while the right guard is alive, which is why formatting calls are stored as
 * functions or made inside the locale loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Baselith/DataProvider/Value.h"
#include "Baselith/Foundation/DiskUtilities.h"
#include "Baselith/Foundation/NumberFormatting.h"
#include "platform/core/Locale.h"

using namespace Baselith;

namespace {
// The largest 64-bit value, used to check that results are held at the top instead of wrapping
// round.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
const char* const kLocales[] = {"en_US", "de_DE"};
}  // namespace

// Sizes and rates never follow the locale: the same table holds in both.
TEST(DiskUtilities, SizeAndRateTextsInEveryLocale) {
  // Holds a call, not a finished text: the table is built before a locale is chosen, so a text
  // made at that point would never show a locale leaking in.
  struct Case {
    std::string got() const { return fn(); }
    std::function<std::string()> fn;
    const char* expected;
  };
  using D = DiskUtilities;
  // Sizes step by 1024 and show at most one decimal, without a trailing zero: 1126 / 1024 is
  // 1.0996, so "1.1 KB". The unit is chosen before rounding, so 1048575 stays "1024 KB". Byte
  // rates cut KB to whole numbers (2047 gives "1 KB/s") and show two decimals from MB up. Bit
  // rates multiply by 8 and step by 1000: 124999 * 8 = 999992 gives "999 Kb/s". Interval rates
  // divide first, 3072 / 2 = 1536; an interval that is zero, negative or NaN gives "-", and 1 /
  // 1e-320 overflows to infinity and is held at 2^64, shown as 17179869184 GB/s.
  const std::vector<Case> cases = {
      {[] { return D::sizeString(0); }, "0 B"},
      {[] { return D::sizeString(1); }, "1 B"},
      {[] { return D::sizeString(100); }, "100 B"},
      {[] { return D::sizeString(1000); }, "1000 B"},
      {[] { return D::sizeString(1023); }, "1023 B"},
      {[] { return D::sizeString(1024); }, "1 KB"},
      {[] { return D::sizeString(1126); }, "1.1 KB"},
      {[] { return D::sizeString(1536); }, "1.5 KB"},
      {[] { return D::sizeString(10240); }, "10 KB"},
      {[] { return D::sizeString(1048575); }, "1024 KB"},
      {[] { return D::sizeString(1048576); }, "1 MB"},
      {[] { return D::sizeString(1572864); }, "1.5 MB"},
      {[] { return D::sizeString(1ull << 30); }, "1 GB"},
      {[] { return D::sizeString(3ull << 39); }, "1.5 TB"},
      {[] { return D::sizeString(1ull << 50); }, "1 PB"},
      {[] { return D::sizeString(kMax); }, "16 EB"},
      {[] { return D::speedString(0, false); }, "0 B/s"},
      {[] { return D::speedString(1023, false); }, "1023 B/s"},
      {[] { return D::speedString(1024, false); }, "1 KB/s"},
      {[] { return D::speedString(2047, false); }, "1 KB/s"},
      {[] { return D::speedString(1ull << 20, false); }, "1.00 MB/s"},
      {[] { return D::speedString(1ull << 30, false); }, "1.00 GB/s"},
      {[] { return D::speedString(124, true); }, "992 b/s"},
      {[] { return D::speedString(125, true); }, "1 Kb/s"},
      {[] { return D::speedString(124999, true); }, "999 Kb/s"},
      {[] { return D::speedString(125000, true); }, "1.00 Mb/s"},
      {[] { return D::speedString(125000000, true); }, "1.00 Gb/s"},
      // A terabit and more stays in Gb/s; eight times a huge rate holds at the top.
      {[] { return D::speedString(125000000000, true); }, "1000.00 Gb/s"},
      {[] { return D::speedString(kMax, true); }, "18446744073.71 Gb/s"},
      {[] { return D::shortSpeedString(1023, false); }, "1023 B/s"},
      {[] { return D::shortSpeedString(2047, false); }, "1 KB/s"},
      {[] { return D::shortSpeedString(1572864, false); }, "1 MB/s"},
      {[] { return D::shortSpeedString(1ull << 30, false); }, "1.00 GB/s"},
      {[] { return D::shortSpeedString(124, true); }, "992 b/s"},
      {[] { return D::shortSpeedString(125000, true); }, "1 Mb/s"},
      {[] { return D::shortSpeedString(125000000000, true); }, "1000 Gb/s"},
      {[] { return D::shortSpeedString(kMax, true); }, "18446744073 Gb/s"},
      {[] { return D::speedStringForInterval(3072, false, 2); }, "1 KB/s"},
      {[] { return D::speedStringForInterval(1000, false, 0.5); }, "1 KB/s"},
      {[] { return D::speedStringForInterval(1000, false, 0); }, "-"},
      {[] { return D::speedStringForInterval(1000, false, -1); }, "-"},
      {[] { return D::speedStringForInterval(1000, false, NAN); }, "-"},
      {[] { return D::speedStringForInterval(1, false, 1e-320); }, "17179869184.00 GB/s"},
      {[] { return D::shortSpeedStringForInterval(3 << 20, false, 2); }, "1 MB/s"},
      {[] { return D::shortSpeedStringForInterval(1000, true, 0); }, "-"},
  };
  // The guard lasts for one pass over the whole table, and the same expected text is used for each
  // locale.
  for (const char* locale : kLocales) {
    platform::ScopedLocale scoped(locale);
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].got(), cases[i].expected) << locale << " case " << i;
  }
}

TEST(NumberFormatting, LocalizedTextsInEnglishAndGerman) {
  struct Case {
    std::function<std::string()> fn;
    const char* english;
    const char* german;
  };
  // localizedString cuts towards zero and always shows the digits asked for: 2.999 with two places
  // is "2.99", and 1.0 with three is "1.000". DecimalFormatter rounds instead, with ties to even,
  // so 2.5 gives "2" and 0.125 with two places gives "0.12"; it also leaves out unneeded decimals,
  // so -42 with three places stays "-42". Only groupedString inserts grouping signs.
  const std::vector<Case> cases = {
      {[] { return localizedString(1.9, 0); }, "1", "1"},
      {[] { return localizedString(1.0, 3); }, "1.000", "1,000"},
      {[] { return localizedString(2.999, 2); }, "2.99", "2,99"},
      {[] { return localizedString(-2.999, 2); }, "-2.99", "-2,99"},
      {[] { return localizedString(1234567.5, 1); }, "1234567.5", "1234567,5"},  // no grouping
      {[] { return localizedString(0.1f, 9); }, "0.100000001", "0,100000001"},   // widened float
      {[] { return localizedString<2>(3.14159); }, "3.14", "3,14"},
      {[] { return localizedString<5>(1.0f); }, "1.00000", "1,00000"},
      {[] { return localizedString(1.0, 5000); }, "-", "-"},  // no formatter takes that many digits
      {[] { return localizedString(NAN, 2); }, "NaN", "NaN"},
      {[] { return groupedString(1234567); }, "1,234,567", "1.234.567"},
      {[] { return groupedString(-1234); }, "-1,234", "-1.234"},
      {[] { return currentDecimalSeparator(); }, ".", ","},
      {[] { return DecimalFormatter::string(3.14159); }, "3", "3"},
      {[] { return DecimalFormatter::string(3.14159, 2); }, "3.14", "3,14"},
      {[] { return DecimalFormatter::string(2.5f); }, "2", "2"},  // ties to even
      {[] { return DecimalFormatter::string(std::int64_t{1000000}); }, "1000000", "1000000"},
      {[] { return DecimalFormatter::string(std::int32_t{-42}, 3); }, "-42", "-42"},
      {[] { return DecimalFormatter::string(std::uint8_t{255}); }, "255", "255"},
      {[] { return DecimalFormatter::string(std::uint32_t{4000000000u}); }, "4000000000", "4000000000"},
      {[] { return DecimalFormatter::string(kMax); }, "18446744073709551615", "18446744073709551615"},
      {[] { return DecimalFormatter::string(platform::Number::fromDouble(0.125), 2); }, "0.12", "0,12"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    {
      // The inner block ends this guard before the German one starts, so the two never overlap.
      platform::ScopedLocale scoped("en_US");
      EXPECT_EQ(cases[i].fn(), cases[i].english) << "case " << i;
    }
    platform::ScopedLocale scoped("de_DE");
    EXPECT_EQ(cases[i].fn(), cases[i].german) << "case " << i;
  }
}

// Ties go away from zero here, unlike in DecimalFormatter: 0.125 to two places is 0.13, not 0.12.
// Negative places round to the left of the decimal point, so -2 turns 1234 into 1200.
TEST(NumberFormatting, Rounding) {
  EXPECT_EQ(roundedToPlaces(2.5, 0), 3.0);
  EXPECT_EQ(roundedToPlaces(-2.5, 0), -3.0);
  EXPECT_EQ(roundedToPlaces(0.125, 2), 0.13);
  EXPECT_EQ(roundedToPlaces(-0.125, 2), -0.13);
  EXPECT_EQ(roundedToPlaces(1234.0, -2), 1200.0);
  // The float overload must return the very float nearest to 0.13, since the comparison is exact.
  EXPECT_EQ(roundedToPlaces(0.125f, 2), 0.13f);

  EXPECT_TRUE(isNonFinite(INFINITY));
  EXPECT_TRUE(isNonFinite(-INFINITY));
  EXPECT_TRUE(isNonFinite(NAN));
  EXPECT_TRUE(isNonFinite(std::numeric_limits<float>::quiet_NaN()));
  // The largest finite double lies right at the edge and must not be taken for an infinity.
  EXPECT_FALSE(isNonFinite(std::numeric_limits<double>::max()));

  using R = RoundingRule;
  struct Case {
    double value, step;
    R rule;
    double expected;
  };
  // The rule applies to the quotient value / step, and the result is scaled back. 12.5 / 5 = 2.5
  // goes to 3 away from zero, giving 15, but to the even 2, giving 10; 17.5 / 5 = 3.5 goes to 4
  // and gives 20. For -6 / 5 = -1.2, up means -1 and so -5, while away from zero means -2 and so
  // -10.
  const Case cases[] = {
      {7, 5, R::toNearestOrAwayFromZero, 5},
      {12.5, 5, R::toNearestOrAwayFromZero, 15},
      {12.5, 5, R::toNearestOrEven, 10},
      {17.5, 5, R::toNearestOrEven, 20},
      {6, 5, R::up, 10},
      {-6, 5, R::up, -5},
      {6, 5, R::down, 5},
      {-6, 5, R::towardZero, -5},
      {-6, 5, R::awayFromZero, -10},
      {0.3, 0.25, R::toNearestOrAwayFromZero, 0.25},
  };
  // Compared with a small tolerance, because dividing and multiplying by a step need not be exact
  // in binary.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(roundedToMultiple(c.value, c.step, c.rule), c.expected) << c.value;
  EXPECT_FLOAT_EQ(roundedToMultiple(7.0f, 2.0f, R::up), 8.0f);
}

// Value texts by category, sign and decimals, in both locales.
TEST(Value, DisplayTextsInEnglishAndGerman) {
  using C = IdentifierCategory;
  using platform::Number;
  struct Case {
    C category;
    bool isSigned;
    std::optional<std::int64_t> decimals;
    std::optional<Number> number;
    const char* english;
    const char* german;
  };
  // Without a number every category shows "-". An unsigned raw -7 is read as 2^64 - 7, and an
  // unsigned Int8 of -1 is first widened to 64 bits, giving 2^64 - 1. Sizes ignore both the sign
  // flag and the decimals, so -1 reads as 16 EB. With decimals set, raw values show all of them
  // ("1234567.00"), while percentages drop trailing zeros ("12.5 %"). With no decimals set,
  // fractions are cut: 99.99 gives "99 %".
  const Case cases[] = {
      {C::raw, true, {}, {}, "-", "-"},
      {C::size, true, {}, {}, "-", "-"},
      {C::percentage, true, 2, {}, "-", "-"},
      {C::raw, true, {}, Number::fromInt(-7), "-7", "-7"},
      {C::raw, false, {}, Number::fromInt(-7), "18446744073709551609", "18446744073709551609"},
      {C::raw, true, {}, Number::fromDouble(12.9), "12", "12"},
      {C::raw, true, 1, Number::fromDouble(12.9), "12.9", "12,9"},
      {C::raw, true, 0, Number::fromDouble(12.9), "12", "12"},
      {C::raw, true, 2, Number::fromInt(1234567), "1234567.00", "1234567,00"},
      {C::raw, true, {}, Number::fromDouble(1e30), "9223372036854775807", "9223372036854775807"},  // held at the top
      {C::size, true, {}, Number::fromInt(1536), "1.5 KB", "1.5 KB"},
      {C::size, true, 3, Number::fromInt(0), "0 B", "0 B"},
      {C::size, true, {}, Number::fromInt64(-1), "16 EB", "16 EB"},
      {C::percentage, true, {}, Number::fromInt(42), "42 %", "42 %"},
      {C::percentage, true, {}, Number::fromDouble(99.99), "99 %", "99 %"},
      {C::percentage, true, 2, Number::fromDouble(12.5), "12.5 %", "12,5 %"},
      {C::percentage, true, 2, Number::fromDouble(12.345), "12.34 %", "12,34 %"},
      {C::percentage, true, 0, Number::fromDouble(12.5), "12 %", "12 %"},
      {C::percentage, false, {}, Number::fromInt8(-1), "18446744073709551615 %", "18446744073709551615 %"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Value value(c.category, c.isSigned, c.decimals);
    value.setValue(c.number);
    // The number is set once and then read under each locale, so description() must build its text
    // on every call; a text kept from setValue would fail the German half.
    for (const auto& [locale, expected] : {std::pair{"en_US", c.english}, std::pair{"de_DE", c.german}}) {
      platform::ScopedLocale scoped(locale);
      EXPECT_EQ(value.description(), expected) << locale << " case " << i;
    }
  }
}

// The number keeps the kind of the C++ type it came from, and this holds through an optional as
// well. An empty optional, typed or not, clears the value.
TEST(Value, SettersKeepTheKindAndOptionalsClear) {
  Value value(IdentifierCategory::raw, true, std::nullopt);
  EXPECT_FALSE(value.rawValue());
  value.setValue(std::int8_t{-1});
  ASSERT_TRUE(value.rawValue());
  EXPECT_EQ(value.rawValue()->kind(), platform::NumberKind::Int8);
  EXPECT_EQ(value.rawValue()->longLongValue(), -1);
  // Reading a negative number as unsigned extends the sign to 64 bits first, so an Int8 of -1
  // gives 2^64 - 1 and not 255.
  EXPECT_EQ(value.rawValue()->unsignedLongLongValue(), kMax);

  value.setValue(std::uint16_t{7});
  EXPECT_EQ(value.rawValue()->kind(), platform::NumberKind::UInt16);
  value.setValue(0.5f);
  EXPECT_EQ(value.rawValue()->kind(), platform::NumberKind::Float);
  value.setValue(platform::Number::fromUInt(3));
  EXPECT_EQ(value.rawValue()->kind(), platform::NumberKind::UInt);
  value.setValue(std::optional<std::int32_t>(9));
  EXPECT_EQ(value.rawValue()->kind(), platform::NumberKind::Int32);

  value.setValue(std::optional<double>());
  EXPECT_FALSE(value.rawValue());
  EXPECT_EQ(value.description(), "-");
  // Puts a number back first, so that the nullopt below has something to clear.
  value.setValue(5);
  value.setValue(std::nullopt);
  EXPECT_FALSE(value.rawValue());
}
