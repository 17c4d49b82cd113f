/*
 * Checks the lookup of bundled files and localized strings, with its fallbacks, and how number
 * formatting and the current language follow a locale that can be overridden for a scope.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Locale.h"
#include "platform/core/Resources.h"

// Makes the accessor ostravo_resources_TestFixture() known, its name built from the argument.
OSTRAVO_DECLARE_RESOURCES(TestFixture);

TEST(Resources, BundleNameFilesAndLocalizedStrings) {
  const auto& bundle = ostravo_resources_TestFixture();
  EXPECT_EQ(bundle.name(), "TestFixture_TestFixture");
  EXPECT_TRUE(bundle.data("en.lproj/Localizable.strings").has_value());
  EXPECT_FALSE(bundle.data("missing").has_value());

  EXPECT_EQ(bundle.localizedString("HELLO", "Localizable", "de"), "Hallo");
  // German has no entry for this key, so the English text is used; a key found nowhere comes back
  // itself, as in the next line.
  EXPECT_EQ(bundle.localizedString("ONLY_EN", "Localizable", "de"), "English only");
  EXPECT_EQ(bundle.localizedString("UNKNOWN_KEY", "Localizable", "de"), "UNKNOWN_KEY");
  EXPECT_EQ(bundle.localizedString("QUOTE", "Localizable", "en"), "Say \"hi\"\n");
  // A broken entry is skipped without losing the next one.
  EXPECT_EQ(bundle.localizedString("BROKEN", "Localizable", "en"), "BROKEN");
  EXPECT_EQ(bundle.localizedString("AFTER", "Localizable", "en"), "After");
  // With no language passed, the lookup follows the current locale, so this must be in place
  // before the call below.
  platform::ScopedLocale german("de_DE");
  EXPECT_EQ(bundle.localizedString("HELLO"), "Hallo");
}

TEST(Locale, NumberFormatterFollowsLocaleAndOptions) {
  struct Case {
    const char* locale;
    double value;
    int minFrac, maxFrac;
    platform::NumberFormatter::Rounding rounding;
    bool grouping;
    const char* expected;
  };
  using R = platform::NumberFormatter::Rounding;
  // Down cuts toward zero, so -2.999 gives -2.99 and not -3.00. HalfEven takes a tie to the even
  // neighbour: 12.5 becomes 12. With a minimum of 0 digits, 12.5 is not padded to 12.50.
  const Case cases[] = {
      {"en_US", 2.999, 2, 2, R::Down, false, "2.99"},
      {"de_DE", 2.999, 2, 2, R::Down, false, "2,99"},
      {"en_US", -2.999, 2, 2, R::Down, false, "-2.99"},
      {"en_US", 12.5, 0, 2, R::HalfEven, false, "12.5"},
      {"en_US", 12.5, 0, 0, R::HalfEven, false, "12"},
      {"en_US", 1234567.0, 0, 0, R::HalfEven, true, "1,234,567"},
      {"de_DE", 1234567.0, 0, 0, R::HalfEven, true, "1.234.567"},
      {"en_US", 1234567.0, 0, 0, R::HalfEven, false, "1234567"},
  };
  for (const auto& c : cases) {
    platform::NumberFormatter f(c.locale);
    f.minimumFractionDigits = c.minFrac;
    f.maximumFractionDigits = c.maxFrac;
    f.rounding = c.rounding;
    f.usesGrouping = c.grouping;
    // format() may give no value; the placeholder then shows up as a plain mismatch.
    EXPECT_EQ(f.format(c.value).value_or("<none>"), c.expected) << c.locale << " " << c.value;
  }
  platform::NumberFormatter f("en_US");
  // Going through a double or a signed integer would lose this value.
  EXPECT_EQ(f.format(std::uint64_t{18446744073709551615ull}).value_or(""), "18446744073709551615");
  EXPECT_EQ(f.format(std::int64_t{-5}).value_or(""), "-5");
  EXPECT_EQ(platform::NumberFormatter("de_DE").decimalSeparator(), ",");
}

TEST(Locale, ScopedLocaleOverridesAndRestores) {
  // Read rather than assumed, as it depends on the machine running the test.
  std::string before = platform::currentLocaleId();
  {
    platform::ScopedLocale scoped("de_DE");
    EXPECT_EQ(platform::currentLocaleId(), "de_DE");
    EXPECT_EQ(platform::currentLanguage(), "de");
  }
  EXPECT_EQ(platform::currentLocaleId(), before);
}
