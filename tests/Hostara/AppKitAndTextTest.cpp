/*
 * Checks small helpers for colours, appearance, paths, layout, layers, storyboards, text and photo
 * effects by calling them directly and comparing what they return. Tests that touch views or the
 * screen use a fixture that starts the Qt application and fixes the light appearance, since named
 * colours resolve against it. Storyboard scenes are registered globally, so the fixture clears
 * them after each test. The text and photo effect tests need no fixture, and text is measured by a
 * fake, which makes the expected sizes plain arithmetic instead of a matter of installed fonts.
 */
#include "tests/support/ui/Printers.h"

#include <gmock/gmock.h>

#include <QGuiApplication>
#include <QScreen>

#include "Hostara/AppKit/AppKitExtensions.h"
#include "Hostara/Images/PhotoEffect.h"
#include "Hostara/Text/TextUtilities.h"
#include "platform/ui/Appearance.h"
#include "tests/support/ui/FakeTextMeasurer.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Hostara;
namespace AppearanceName = platform::AppearanceName;
using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

class AppKitTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::qtApplication(); }
  // Registered scenes would otherwise stay for the next test, where loading "Settings" could find
  // a scene that test never made.
  void TearDown() override { platform::Storyboard::clear(); }
  testing_support::ScopedAppearance appearance_{AppearanceName::light};
};

TEST_F(AppKitTest, ColoursFromComponentsAndInversion) {
  EXPECT_EQ(rgb(255, 255, 255), Color::rgba(1, 1, 1, 1));
  // Components are given from 0 to 255 and stored from 0 to 1, so 62 becomes 62 / 255, about
  // 0.243.
  EXPECT_EQ(rgb(62, 189, 177), Color::rgba(62 / 255.0, 189 / 255.0, 177 / 255.0, 1));
  EXPECT_EQ(rgbAlpha(0, 0, 0, 0.25).alpha, 0.25);
  EXPECT_EQ(inverted(Color::rgba(0, 0, 0, 1)), Color::rgba(1, 1, 1, 1));
  // Each colour component c becomes 1 - c and alpha is kept: 0.25 gives 0.75, 1 gives 0, and the
  // alpha of 0.5 stays.
  EXPECT_EQ(inverted(Color::rgba(0.25, 0.5, 1, 0.5)), Color::rgba(0.75, 0.5, 0, 0.5));
  // A named colour is resolved for the appearance drawing happens in.
  EXPECT_EQ(inverted(Color::system("textColor")), Color::rgba(1, 1, 1, 1));
  for (int i = 0; i < 20; ++i) {
    // A random colour must be opaque and made of whole 255ths, so each component times 255 has to
    // be a whole number. The comparison allows for the rounding of that division and
    // multiplication. Twenty draws make a lucky pass unlikely.
    Color c = Hostara::random();
    EXPECT_EQ(c.alpha, 1);
    EXPECT_DOUBLE_EQ(std::round(c.red * 255), c.red * 255);
  }
}

TEST_F(AppKitTest, DarkTestsDifferOnVibrantDark) {
  View view;
  view.setAppearance(AppearanceName::vibrantDark);
  EXPECT_FALSE(isDarkMode(view));  // only the plain dark appearance counts
  view.setAppearance(AppearanceName::dark);
  EXPECT_TRUE(isDarkMode(view));
  // isDark() takes no view and goes by the current drawing appearance, which this object sets
  // until the end of the test. Unlike isDarkMode(view), it counts vibrantDark as dark.
  platform::ScopedDrawingAppearance drawing(AppearanceName::vibrantDark);
  EXPECT_TRUE(isDark());
}

TEST_F(AppKitTest, PathConversionKeepsEveryClose) {
  EXPECT_TRUE(cgPath(platform::Path()).isEmpty());
  platform::Path p = platform::Path::rect(Rect::make(0, 0, 1, 1));
  p.addOval(Rect::make(2, 2, 4, 4));
  p.setWindingRule(platform::Path::WindingRule::EvenOdd);
  platform::Path converted = cgPath(p);
  EXPECT_EQ(converted.elements(), p.elements());
  int closes = 0;
  // The comparison adds 1 for each close and 0 otherwise. The rectangle and the oval are closed
  // figures of their own, hence 2.
  for (auto& e : converted.elements()) closes += e.type == platform::Path::ElementType::ClosePath;
  EXPECT_EQ(closes, 2);
}

TEST_F(AppKitTest, PinningWithInsetsAddsEachConstantAsItIs) {
  View root(Rect::make(0, 0, 100, 40));
  auto* child = new View();
  root.addSubview(child);
  // The constants are added to the edges, not taken inwards: the left edge lies at 0 + 2 and the
  // right at 100 + 2, so the width stays 100.
  pinToSuperviewWithInsets(*child, 0, 2, 0, 2);
  root.layoutSubtreeIfNeeded();
  EXPECT_EQ(child->frame(), Rect::make(2, 0, 100, 40));  // ends 2 points past the trailing edge
  auto* centred = new View();
  root.addSubview(centred);
  // Centring a 20 by 10 view in 100 by 40 puts it at (100 - 20) / 2 = 40 and (40 - 10) / 2 = 15.
  centerInSuperview(*centred, 20, 10);
  root.layoutSubtreeIfNeeded();
  EXPECT_EQ(centred->frame(), Rect::make(40, 15, 20, 10));
  removeAllSubviews(root);
  EXPECT_TRUE(root.subviews().empty());
  // removeAllSubviews only detaches, so the test still owns both views. They are deleted after
  // that, when root no longer refers to them.
  delete child;
  delete centred;
  View orphan;
  // Without a superview there is nothing to pin to, and the view must be left as it was, with its
  // autoresizing flag still on.
  pinToSuperview(orphan);
  EXPECT_TRUE(orphan.translatesAutoresizingMaskIntoConstraints());
}

TEST_F(AppKitTest, AnchorPointMovesWithoutMovingTheLayer) {
  View v(Rect::make(0, 0, 40, 20));
  setAnchorPoint(v, 0.5, 0.5);  // no layer: nothing
  EXPECT_FALSE(v.layer());
  v.setWantsLayer(true);
  // A layer's frame follows from its position and anchor, so the position has to move along with
  // the anchor. Going from (0.5, 0.5) to (0, 1) on a 40 by 20 layer, for example, shifts it by -20
  // and +10.
  Rect before = v.layer()->frame();
  setAnchorPoint(v, 0, 1);
  EXPECT_EQ(v.layer()->anchorPoint(), (platform::Point{0, 1}));
  EXPECT_EQ(v.layer()->frame(), before);
}

// Shares the base class of the registered scene but is never what that scene creates, so asking
// for it must give null instead of a wrong cast.
class OtherController : public platform::ViewController {};

TEST_F(AppKitTest, ControllersLoadOnlyAsTheWantedClass) {
  platform::Storyboard::registerScene("Settings", "General",
                                      [] { return std::make_unique<platform::ViewController>(); });
  // The only scene registered for "Settings" also serves as its initial one.
  EXPECT_TRUE(loadInitialViewControllerOfClass("Settings"));
  EXPECT_TRUE(loadViewController("Settings", "General"));
  EXPECT_FALSE(loadInitialViewController<OtherController>("Settings"));
  EXPECT_FALSE(loadController<platform::WindowController>("Settings", "General"));
  auto a = makeSeparator(), b = makeSeparator();
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->isSeparator());
  // The screen's dots per inch as Qt works them out (0 would mean unknown).
  ASSERT_TRUE(QGuiApplication::primaryScreen());
  EXPECT_GT(dpi(), 0);
  EXPECT_NEAR(dpi(), QGuiApplication::primaryScreen()->physicalDotsPerInchX(), 0.01);
}

// Each letter maps to U+1F1E6 plus its place in the alphabet counted from 0: D is 3 and gives
// U+1F1E9, E is 4 and gives U+1F1EA. Whatever is not exactly two ASCII letters gives "-".
TEST(TextUtilitiesTest, FlagsComeOnlyFromTwoAsciiLetters) {
  struct Case {
    std::string code, flag;
  } cases[] = {
      {"DE", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},  // U+1F1E9 U+1F1EA
      {"US", "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8"},  // U+1F1FA U+1F1F8
      {"de", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},  // letters count in either case
      {"", "-"},
      {"USA", "-"},
      {"1", "-"},
      {"D1", "-"},
      {"D ", "-"},
      {"\xC3\x84"
       "B",
       "-"},  // a non-ASCII letter
      {"<script>", "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextUtilities::flag(c.code), c.flag) << c.code;
}

// The overloads take the same parts in different orders. A part left out falls back to the regular
// system font, labelColor or centred text; a font passed in is used as it is.
TEST(TextUtilitiesTest, AttributeFormsFillInTheirDefaults) {
  using A = platform::TextAlignment;
  auto plain = TextUtilities::attributes(12);
  EXPECT_EQ(plain.font, Font::system(12));
  EXPECT_EQ(plain.foregroundColor, Color::system("labelColor"));
  EXPECT_EQ(plain.paragraphStyle.alignment, A::Center);
  auto bold = TextUtilities::attributes(true, A::Left, 12);
  EXPECT_EQ(bold.font, Font::boldSystem(12));
  EXPECT_EQ(bold.paragraphStyle.alignment, A::Left);
  EXPECT_EQ(TextUtilities::attributes(A::Right, 9).font, Font::system(9));
  auto coloured = TextUtilities::attributes(A::Left, Color::rgba(1, 0, 0), true, 10);
  EXPECT_EQ(coloured.foregroundColor, Color::rgba(1, 0, 0));
  EXPECT_EQ(coloured.font, Font::boldSystem(10));
  EXPECT_EQ(TextUtilities::attributes(Color::rgba(0, 1, 0), 8).paragraphStyle.alignment, A::Center);
  EXPECT_EQ(TextUtilities::attributes(Color::rgba(0, 1, 0), A::Right, 8).paragraphStyle.alignment, A::Right);
  Font mono{"DejaVu Sans Mono", 11};
  EXPECT_EQ(TextUtilities::attributes(mono, Color::rgba(0, 0, 1), A::Justified).font, mono);
  EXPECT_EQ(TextUtilities::attributes(mono, A::Justified, Color::rgba(0, 0, 1)).foregroundColor, Color::rgba(0, 0, 1));
  // Each call gives its own paragraph style.
  auto first = TextUtilities::attributes(12), second = TextUtilities::attributes(12);
  first.paragraphStyle.alignment = A::Left;
  EXPECT_EQ(second.paragraphStyle.alignment, A::Center);
}

TEST(TextUtilitiesTest, MeasuresTextThroughTheMeasurer) {
  testing_support::ScopedFakeTextMeasurer fake;
  EXPECT_EQ(TextUtilities::textSize(std::nullopt, Font::system(10), {100, 100}), (platform::Size{0, 0}));
  EXPECT_EQ(TextUtilities::textHeight(std::nullopt, Font::system(10)), 0);
  // The fake counts 5 points a character and 10 a line at this font size, so "abcd" is 20 by 10. A
  // height of 0 sets no limit.
  EXPECT_EQ(TextUtilities::textSize("abcd", Font::system(10), {100, 0}), (platform::Size{20, 10}));
  // Nine characters would need 45 points and only 30 are there, so the text breaks at the space
  // into two lines of 20.
  EXPECT_EQ(TextUtilities::textSize("abcd efgh", Font::system(10), {30, 0}), (platform::Size{20, 20}));
  EXPECT_EQ(TextUtilities::textHeight("abcd", Font::system(10)), 10);
}

TEST(PhotoEffectTest, RawValuesMatchExactly) {
  EXPECT_EQ(photoEffectFromRawValue("CIPhotoEffectTonal"), PhotoEffect::tonal);
  EXPECT_EQ(photoEffectFromRawValue("CIPhotoEffectNoir"), PhotoEffect::noir);
  EXPECT_EQ(rawValue(PhotoEffect::mono), "CIPhotoEffectMono");
  // A wrong case, a trailing space, a missing prefix and an empty string must each give no value.
  for (const char* bad : {"cIPhotoEffectMono", "CIPhotoEffectMono ", "Mono", ""}) {
    EXPECT_FALSE(photoEffectFromRawValue(bad)) << bad;
  }
}

}  // namespace
