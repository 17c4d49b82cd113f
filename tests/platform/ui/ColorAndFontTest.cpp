/*
 * Checks how appearance names decide between light and dark, how named colours resolve under them,
 * and how text is measured. The application's appearance, the drawing appearance and the text
 * measurer are shared settings, so tests replace them through scoped objects or put them back by
 * hand. Colours resolve against a given appearance or else the current drawing one, which in turn
 * falls back to the application's.
 */
#include <gmock/gmock.h>

#include "platform/ui/Appearance.h"
#include "platform/ui/Font.h"
#include "platform/ui/SystemColors.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ui/FakeTextMeasurer.h"
#include "tests/support/ui/Printers.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace platform;

TEST(Appearance, DarkIsDecidedByNameInAnyCase) {
  // The made-up last name shows that "dark" is looked for anywhere in the name and in any case,
  // not compared with a fixed list. Whatever lacks it counts as light, the empty name included.
  for (const char* dark :
       {AppearanceName::dark, AppearanceName::vibrantDark, AppearanceName::highContrastDark, "accessibilityDARKish"}) {
    EXPECT_TRUE(isDarkAppearanceName(dark)) << dark;
  }
  for (const char* light : {AppearanceName::light, AppearanceName::vibrantLight, "", "Aqua"}) {
    EXPECT_FALSE(isDarkAppearanceName(light)) << light;
  }
}

TEST(Appearance, DrawingAppearanceIsScopedAndFallsBackToTheApplication) {
  testing_support::ScopedAppearance app(AppearanceName::light);
  EXPECT_EQ(currentDrawingAppearance(), AppearanceName::light);
  {
    // Scopes nest like a stack: the end of each block brings back the appearance around it, and
    // after the last one the application's shows again.
    ScopedDrawingAppearance outer(AppearanceName::dark);
    EXPECT_EQ(currentDrawingAppearance(), AppearanceName::dark);
    {
      ScopedDrawingAppearance inner(AppearanceName::vibrantLight);
      EXPECT_EQ(currentDrawingAppearance(), AppearanceName::vibrantLight);
    }
    EXPECT_EQ(currentDrawingAppearance(), AppearanceName::dark);
  }
  EXPECT_EQ(currentDrawingAppearance(), AppearanceName::light);
}

TEST(Appearance, ObserversHearOnlyRealChanges) {
  // Sets a known start before the observer is added, so this change is not counted.
  setDesktopAppearance(AppearanceName::light);
  int calls = 0;
  int id = addApplicationAppearanceObserver([&] { ++calls; });
  setDesktopAppearance(AppearanceName::light);
  EXPECT_EQ(calls, 0);
  setDesktopAppearance(AppearanceName::dark);
  EXPECT_EQ(calls, 1);
  setApplicationAppearance(AppearanceName::dark);  // fixed to what it already is
  EXPECT_EQ(calls, 1);
  setDesktopAppearance(AppearanceName::light);  // hidden by the fixed appearance
  EXPECT_EQ(calls, 1);
  // An empty name lifts the fixed appearance. The desktop turned light meanwhile, so the effective
  // value goes from dark to light and the second call comes now.
  setApplicationAppearance("");
  EXPECT_EQ(calls, 2);
  removeApplicationAppearanceObserver(id);
  setDesktopAppearance(AppearanceName::dark);
  EXPECT_EQ(calls, 2);
  // The desktop appearance outlives the test, so it is set back to light for those that follow.
  setDesktopAppearance(AppearanceName::light);
}

TEST(SystemColors, ResolveByAppearanceAndKeepTheirAlphaFactor) {
  Color label = Color::system("labelColor");
  EXPECT_EQ(resolveColor(label, AppearanceName::light), Color::rgba(0, 0, 0, 0.85));
  EXPECT_EQ(resolveColor(label, AppearanceName::vibrantDark), Color::rgba(1, 1, 1, 0.85));
  // The alpha is kept as a factor on the named colour and applied on resolving: the green is
  // opaque, so 1 × 0.22 remains.
  Color faded = Color::system("systemGreenColor").withAlpha(0.22);
  Color resolved = resolveColor(faded, AppearanceName::light);
  EXPECT_EQ(resolved.green, 205 / 255.0);
  EXPECT_DOUBLE_EQ(resolved.alpha, 0.22);
  // Plain colours pass unchanged; the current drawing appearance is used when none is given.
  EXPECT_EQ(resolveColor(Color::rgba(0.1, 0.2, 0.3)), Color::rgba(0.1, 0.2, 0.3));
  {
    ScopedDrawingAppearance dark(AppearanceName::dark);
    EXPECT_EQ(resolveColor(Color::system("textColor")), Color::rgba(1, 1, 1, 1));
  }
  EXPECT_TRUE(isKnownSystemColor("separatorColor"));
}

TEST(SystemColors, UnknownNamesDrawBlackAndAreLoggedOnce) {
  testing_support::LogCapture log;
  EXPECT_EQ(resolveColor(Color::system("noSuchColour"), AppearanceName::light), Color::rgba(0, 0, 0, 1));
  // Another appearance adds no second line, so the report is made once per name, not per name and
  // appearance.
  resolveColor(Color::system("noSuchColour"), AppearanceName::dark);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("noSuchColour"));
}

TEST(TextMeasurement, FakeMeasurerIsDeterministicAndWraps) {
  testing_support::ScopedFakeTextMeasurer fake;
  // Fetched after the fake is in place; a reference taken earlier would be to the measurer it
  // replaces.
  const TextMeasurer& m = textMeasurer();
  Font f = Font::system(10);
  EXPECT_EQ(m.lineSize("abcd", f), (Size{20, 10}));
  EXPECT_EQ(m.lineSize("\xC3\xA4\xC3\xB6", f).width, 10);  // two characters, four bytes
  EXPECT_EQ(m.boundingSize("", f, 0), (Size{0, 10}));      // one empty line
  // A width of 0 sets no limit, so only the line break splits the text: the wider line has 4 × 5 =
  // 20 points, and two lines are 20 high.
  EXPECT_EQ(m.boundingSize("ab\ncdef", f, 0), (Size{20, 20}));
  // Five points a character: "aaaa bbbb" fits in 50, "cc" goes to the next line.
  EXPECT_EQ(m.boundingSize("aaaa bbbb cc", f, 50), (Size{45, 20}));
  // "aaaa bbbb" needs 45 points and no longer fits in 30, so each word gets its own line: 20 wide,
  // three lines high.
  EXPECT_EQ(m.boundingSize("aaaa bbbb cc", f, 30), (Size{20, 30}));
}

TEST(TextMeasurement, QtMeasurerGrowsWithTextAndSize) {
  // Qt needs its application object before fonts can be measured.
  testing_support::qtApplication();
  QtTextMeasurer qt;
  Size small = qt.lineSize("Upload", Font::system(10));
  Size large = qt.lineSize("Upload", Font::system(20));
  EXPECT_GT(small.width, 10);
  // Real fonts differ between machines, so only order and rough ratios are checked; twice the size
  // need not give exactly twice the width.
  EXPECT_GT(large.width, small.width * 1.6);
  EXPECT_GT(qt.lineSize("Upload rate", Font::system(10)).width, small.width);
  FontMetrics fm = qt.metrics(Font::system(20));
  EXPECT_GT(fm.ascent, fm.capHeight);
  EXPECT_GT(fm.capHeight, 8);
  EXPECT_GT(qt.lineSize("W", Font::boldSystem(30)).width, qt.lineSize("W", Font::system(30)).width);
}

}  // namespace
