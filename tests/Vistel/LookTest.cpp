/*
 * Checks the look layer value by value: colours, pixel sizes, scale modes, month labels, gradients
 * and graph option defaults. Two kinds of comparison matter: equal addresses show that an entry is
 * built once and shared, while equal values are enough for colours and attributes made on each
 * call. Appearance, locale and time zone are ambient state, so tests that depend on them set
 * scoped guards first and read the values while those guards live. Expected numbers are written
 * out rather than taken from the library, so a changed constant shows up here.
 */
#include "tests/support/ui/Printers.h"

#include <gmock/gmock.h>

#include <thread>
#include <type_traits>
#include <unordered_set>

#include "Vistel/Graphs/GraphOptions.h"
#include "Vistel/Look/Colors.h"
#include "Vistel/Look/Constants.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/Gradients.h"
#include "Vistel/Look/Modes.h"
#include "Vistel/Look/Resources.h"
#include "Vistel/Look/SharedValues.h"
#include "platform/core/Calendar.h"
#include "platform/core/Locale.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/LayerRenderer.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Vistel;
using platform::Color;
namespace AppearanceName = platform::AppearanceName;

TEST(ColorsTest, FixedColoursAreSharedAndAppearanceColoursFollowTheDrawing) {
  EXPECT_EQ(&Colors::accentTeal(), &Colors::accentTeal());
  // The long fraction is 62 / 255, so the colour is (62, 189, 177) in bytes.
  EXPECT_EQ(Colors::accentTeal(), Color::rgba(0.24313725490196078, 189 / 255.0, 177 / 255.0, 1));
  EXPECT_EQ(Colors::accentBlue(), Color::rgb255(0, 182, 208));
  // This guard lives to the end of the test. The dark one below nests inside it, and the checks
  // after the inner block rely on the light appearance coming back.
  testing_support::ScopedAppearance light(AppearanceName::light);
  EXPECT_EQ(Colors::onStateBackground(), Color::rgba(210 / 255.0, 231 / 255.0, 1.0, 1));
  EXPECT_EQ(Colors::tileBackground(), Colors::tileBackground());  // equal values, made anew
  {
    platform::ScopedDrawingAppearance dark("NSAppearanceNameDarkAqua");
    EXPECT_TRUE(isCurrentDark());
    EXPECT_EQ(Colors::onStateBackground(), Color::rgb255(51, 81, 115));
    EXPECT_EQ(Colors::selectionBackground(), Color::rgb255(51, 81, 115));
    EXPECT_EQ(Colors::cardBackground(), Color::rgb255(66, 56, 53));
  }
  EXPECT_FALSE(isCurrentDark());
  EXPECT_EQ(Colors::adaptiveBlue(), Color::rgb255(48, 99, 182));
  EXPECT_THAT(Colors::defaultColorPair(), testing::ElementsAre(Colors::accentTeal(), Colors::accentBlue()));
}

TEST(ColorsTest, FirstReadsFromManyThreadsBuildOneColour) {
  // The vector has its full size before the threads start, and each thread writes only its own
  // element, so no lock is needed. The index is captured by value because the loop changes it
  // while threads run.
  std::vector<const Color*> seen(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &Colors::rosePink(); });
  // Joining first makes each write visible here; comparing before the joins would be a data race.
  for (auto& t : threads) t.join();
  for (auto* c : seen) EXPECT_EQ(c, seen[0]);
}

TEST(ConstantsTest, PixelsOnAScaleOneScreenAreWholePoints) {
  // Without a screen, or on the offscreen test screen of scale 1, one pixel
  // is one point.
  EXPECT_EQ(Constants::onePixel(), 1.0);
  EXPECT_EQ(Constants::twoPixels(), 2.0);
  EXPECT_EQ(Constants::fourPixels(), 4.0);
  EXPECT_EQ(mainScaleFactor(), 1.0);
  EXPECT_EQ(Constants::dash(), "-");
  EXPECT_EQ(Constants::emptyString(), "");
  EXPECT_EQ(GradientText::defaultText(), "");
  EXPECT_EQ(GridOptions().gridLineWidth, 2.0);
}

// The modes and the resource bundle are used together (one translation unit
// includes both); the library's one resource holder type comes from the
// bundle's header.
TEST(ModesTest, TheModesAndTheResourceBundleGoTogether) {
  // Checked while compiling: the holder type carries no data of its own.
  static_assert(std::is_empty_v<Resources>);
  EXPECT_EQ(bundle().name(), "Vistel_Vistel");
}

TEST(ModesTest, ScaleModesByRawValue) {
  // The raw values don't follow the names in the usual way: 1048576 is kilobytes and 1073741824 is
  // megabytes. That is why 1024 names no mode and gives an empty result below.
  EXPECT_EQ(scaleModeFromRawValue(1048576), ScaleMode::kilobytes);
  EXPECT_EQ(scaleModeFromRawValue(0), ScaleMode::none);
  EXPECT_EQ(scaleModeFromRawValue(45), ScaleMode::fourtyFive);
  EXPECT_FALSE(scaleModeFromRawValue(1024));
  EXPECT_FALSE(scaleModeFromRawValue(2.5));
  EXPECT_EQ(rawValue(ScaleMode::megabytes), 1073741824.0);
  // Needs a hash for the enum. The repeated mode collapses, so three insertions leave two
  // elements.
  std::unordered_set<ScaleMode> set{ScaleMode::one, ScaleMode::one, ScaleMode::two};
  EXPECT_EQ(set.size(), 2u);
}

// The rate is in bytes. With bits set it is multiplied by 8 and climbs in steps of 1000, otherwise
// it climbs in steps of 1024. A limit belongs to the larger unit: 125 bytes are exactly 1000 bits
// and already read as Kb/s.
TEST(ModesTest, RateUnitsAndDivisorsAgree) {
  struct Case {
    std::uint64_t rate;
    bool bits;
    const char* unit;
    double divisor;
  } cases[] = {
      {0, true, "b/s", 1},
      {0, false, "B/s", 1},
      {124, true, "b/s", 1},      // 992 bits
      {125, true, "Kb/s", 1000},  // exactly 1000 bits
      {1023, false, "B/s", 1},
      {1024, false, "KB/s", 1024},
      {1048576, false, "MB/s", 1048576},
      {1073741824, false, "GB/s", 1073741824},
      {1099511627776, false, "TB/s", 1099511627776.0},
      {125000, true, "Mb/s", 1000000},
      {125000000, true, "Gb/s", 1000000000},
      {125000000000, true, "Tb/s", 999999995904.0},            // 10^12 read as a float
      {std::uint64_t(1) << 62, true, "Tb/s", 999999995904.0},  // too large for 8x: saturates
  };
  // Unit and divisor are checked from the same row, since a value divided for one unit and
  // labelled with another would be wrong by a whole step. In the last row 2^62 times 8 is 2^65,
  // which would wrap to 0 in 64 bits and select b/s. Floats near 10^12 lie 65536 apart, which puts
  // the nearest one 4096 below it.
  for (const Case& c : cases) {
    EXPECT_EQ(Utilities::speedUnit(c.rate, c.bits), c.unit) << c.rate;
    EXPECT_EQ(Utilities::speedDivisor(c.rate, c.bits), c.divisor) << c.rate;
  }
}

TEST(ModesTest, MonthLabelsFollowTheLocaleAndTheTimeZoneInUse) {
  platform::ScopedLocale english("en_US");
  platform::ScopedTimeZone utc("UTC");
  EXPECT_EQ(Utilities::monthLabel(0), "Jan");
  // Times are seconds since the start of 1970, so 40 days later is 10 February.
  EXPECT_EQ(Utilities::monthLabel(86400.0 * 40), "Feb");
  // 31 January 2024, 23:30 UTC is already February in Tokyo.
  EXPECT_EQ(Utilities::monthLabel(1706743800), "Jan");
  {
    // Nine hours ahead of UTC, the same instant is 08:30 on 1 February. The label must therefore
    // be worked out for the zone in force at each call, not kept from the call before.
    platform::ScopedTimeZone tokyo("Asia/Tokyo");
    EXPECT_EQ(Utilities::monthLabel(1706743800), "Feb");
  }
  EXPECT_EQ(Utilities::monthLabel(1706743800), "Jan");
  // No label for a time that is not finite or beyond the calendar.
  for (double t : {double(NAN), double(INFINITY), -double(INFINITY), 1e308}) EXPECT_EQ(Utilities::monthLabel(t), "");
  // Overrides the English locale, which is still in scope. Day 70 is 12 March, and the expected
  // text spells its umlaut as two UTF-8 bytes.
  platform::ScopedLocale german("de_DE");
  EXPECT_EQ(Utilities::monthLabel(86400.0 * 70), "M\xC3\xA4r");
}

TEST(ModesTest, TextAttributesAreFreshEachTime) {
  auto a = TextUtilities::attributes(platform::TextAlignment::Left, Color::rgba(1, 0, 0), false, 10);
  EXPECT_EQ(a.font, platform::Font::system(10));
  auto b = TextUtilities::attributes(platform::TextAlignment::Left, Color::rgba(1, 0, 0), true, 10);
  EXPECT_EQ(b.font, platform::Font::boldSystem(10));
  // Changes the first result after the second was made; a paragraph style shared between calls
  // would turn the second one right-aligned too.
  a.paragraphStyle.alignment = platform::TextAlignment::Right;
  EXPECT_EQ(b.paragraphStyle.alignment, platform::TextAlignment::Left);
}

TEST(GradientsTest, InitialisersKeepStartAndEndAtTheEnds) {
  // An empty list falls back to the default colour pair, so start and end exist even without
  // input.
  ColorGradient none{std::vector<Color>{}};
  EXPECT_THAT(none.mColors, testing::ElementsAre(Colors::accentTeal(), Colors::accentBlue()));
  EXPECT_EQ(none.start, Colors::accentTeal());
  ColorGradient one{std::vector<Color>{Color::rgba(1, 0, 0)}};
  // A single colour serves as both ends.
  EXPECT_EQ(one.start, one.end);
  ColorGradient three{std::vector<Color>{Color::rgba(1, 0, 0), Color::rgba(0, 1, 0), Color::rgba(0, 0, 1)}};
  EXPECT_EQ(three.end, Color::rgba(0, 0, 1));
  ColorGradient pair(Color::rgba(1, 0, 0), Color::rgba(0, 0, 1));
  EXPECT_EQ(pair.mColors.size(), 2u);
  EXPECT_THAT(pair.colorsWithAlpha(0.3, 0.6),
              testing::ElementsAre(Color::rgba(1, 0, 0, 0.3), Color::rgba(0, 0, 1, 0.6)));
}

TEST(GradientsTest, FadedColoursThinOut) {
  auto alphas = [](const std::vector<Color>& colors) {
    std::vector<double> out;
    for (auto& c : colors) out.push_back(c.alpha);
    return out;
  };
  // The alphas start at 0.9 and fall by 0.7 divided by the number of colours: 0.14 for five, about
  // 0.2333 for three. The pair in between differs, with 0.75 and 0.2 instead of the 0.9 and 0.55
  // this step would give.
  EXPECT_THAT(alphas(Gradients::redToGreen().fadedColors()),
              testing::Pointwise(testing::DoubleNear(1e-12), std::vector<double>{0.9, 0.76, 0.62, 0.48, 0.34}));
  EXPECT_THAT(alphas(Gradients::tealBlue().fadedColors()), testing::ElementsAre(0.75, 0.2));
  EXPECT_THAT(alphas(Gradients::pinkRedOrange().fadedColors()),
              testing::Pointwise(testing::DoubleNear(1e-4), std::vector<double>{0.9, 0.6667, 0.4333}));
}

TEST(GradientsTest, CatalogueEntriesAreSharedAndThemesMapToThem) {
  EXPECT_EQ(&Gradients::cardOne(), &Gradients::cardOne());
  // Compared by value, so these names may be separate objects with the same colours.
  EXPECT_EQ(Gradients::warmSunset(), Gradients::pinkRedOrange());
  EXPECT_EQ(Gradients::cardDefault(), Gradients::pinkRedOrange());
  EXPECT_EQ(Gradients::pastelPinkLavenderTwo(), Gradients::pastelPinkLavender());
  EXPECT_EQ(Gradients::systemGreenFade().start, Color::system("systemGreenColor").withAlpha(0.22));
  EXPECT_EQ(Gradients::systemRainbow().mColors.size(), 6u);
  EXPECT_EQ(Gradients::tealBlue().start, Colors::accentTeal());
  EXPECT_EQ(gradientOf(ColorTheme::custom), Gradients::cardDefault());
  // Checked access throws when there are fewer than two colours, so a shortened gradient fails the
  // test instead of reading past the end.
  EXPECT_EQ(gradientOf(ColorTheme::cardFull).mColors.at(1), Color::rgb255(203, 74, 125));
  EXPECT_EQ(colorThemeFromRawValue(3), ColorTheme::cardThree);
  EXPECT_FALSE(colorThemeFromRawValue(5));
  EXPECT_FALSE(colorThemeFromRawValue(-1));
  // Takes the accessor function itself and hands back the shared gradient's own colour list; the
  // equal addresses show that nothing is copied.
  EXPECT_EQ(&onceRetain(&Gradients::orangeYellow), &Gradients::orangeYellow().mColors);
}

TEST(GraphOptionsTest, DefaultsAndValueSemantics) {
  FontOptions font;
  EXPECT_TRUE(font.showMinValue && font.showHalfValue && font.showMaxValue);
  EXPECT_EQ(font.font, platform::Font::system(13, platform::Font::Weight::Semibold));
  GridOptions grid;
  EXPECT_TRUE(grid.drawBottomLine);
  // The dash pattern is optional and starts out unset.
  EXPECT_FALSE(grid.lineDashPattern);
  EXPECT_EQ(grid.color, Color::system("separatorColor"));
  EXPECT_EQ(grid.verticalSegments, 4);
  GridOptions copy = grid;
  // Writing to the copy must leave the first object at its default of 4.
  copy.horizontalSegments = 0;
  EXPECT_EQ(grid.horizontalSegments, 4);
  TickOptions ticks;
  EXPECT_EQ(ticks.numberOfTicks, 0);
  EXPECT_FALSE(ticks.showTickMarks);
  EXPECT_THAT(ticks.fillColors, testing::ElementsAre(Color::system("separatorColor")));
  EXPECT_EQ(ticks.largeRadius, 2);
}

TEST(SharedValuesTest, AllocInitAndSystemColours) {
  auto shape = allocInit<platform::ShapeLayer>();
  // Stops the test here on an empty result, because the next check dereferences it.
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->lineWidth(), 1);
  auto plain = allocInit<std::vector<int>>();
  EXPECT_TRUE(plain->empty());
  EXPECT_EQ(systemColor("tertiaryLabelColor"), Color::system("tertiaryLabelColor"));
}

}  // namespace
