// The layer-drawn buttons drawn offscreen: colours by state, appearance and
// hover, corner radii and title placement, the press animation at exact
// virtual times, and who hears a click.

#include <QColor>

#include "Baselith/Foundation/Images.h"
#include "Vistel/Controls/ColorButton.h"
#include "Vistel/Controls/GradientButton.h"
#include "Vistel/Controls/HierarchicalButton.h"
#include "Vistel/Controls/HoverButton.h"
#include "Vistel/Controls/HoverLabel.h"
#include "Vistel/Controls/LinkButton.h"
#include "Vistel/Controls/RoundButton.h"
#include "Vistel/Controls/ToggleButton.h"
#include "Vistel/Controls/ToolbarButton.h"
#include "platform/ui/PressAnimation.h"
#include "platform/ui/Window.h"
#include "tests/Vistel/ControlTestSupport.h"

namespace {

using namespace Vistel;
using namespace control_testing;
using platform::Color;
using platform::Rect;

// Title pixels are counted only inside this area. An outline button draws its edge in the title's
// colour, so a count over the whole picture would pass even with no title drawn.
const QRect kTitleArea(25, 8, 50, 24);  // the middle of a 100 x 40 button

class ButtonsTest : public ControlTest {
 protected:
  // The scale of the view's layer as shown now.
  double shownScale(platform::View& v) { return v.layer()->presentedTransform(now()).a; }
};

// Each case builds a fresh button, changes it through its setters and judges the drawn picture, so
// what is checked is the colour that reaches the screen and not the stored property.
TEST_F(ButtonsTest, AColourButtonIsAnOutlineOrABoxInItsColourByStateAndAppearance) {
  struct Case {
    const char* name;
    std::function<void(ColorButton&)> set;
    // The colours expected at x = 1, at x = 2 and among the title's pixels. For an outline the
    // first two differ, for a filled box they are equal.
    Px edge, inside, title;
  };
  const Case cases[] = {
      {"new: a 2-point accent outline (half of 4), accent title", [](ColorButton&) {}, kAccent, kClear, kAccent},
      {"dark appearance", [](ColorButton& b) { b.setAppearance(platform::AppearanceName::dark); }, kAccentDark, kClear,
       kAccentDark},
      {"filled, white title",
       [](ColorButton& b) {
         b.setFill(true);
         b.setTextColor(Color::system("whiteColor"));
       },
       kAccent, kAccent, kWhite},
      {"another colour", [](ColorButton& b) { b.setColor(Color::rgba(1, 0, 0)); }, Px{255, 0, 0}, kClear,
       Px{255, 0, 0}},
      {"disabled: a light grey box, dark grey title, whatever the rest says",
       [](ColorButton& b) {
         // Both colours are set to values that appear nowhere in the expected result, so a
         // disabled button that still used either of them would fail.
         b.setColor(Color::rgba(1, 0, 0));
         b.setTextColor(Color::rgba(0, 1, 0));
         b.setEnabled(false);
       },
       kLightGrey, kLightGrey, kDarkGrey},
  };
  for (const auto& c : cases) {
    ColorButton button(Rect::make(0, 0, 100, 40), "OK");
    c.set(button);
    QImage image = picture(button);
    // A 4-point line centred on the box's edge reaches from -2 to 2, and the part outside the
    // layer is cut off. Columns 0 and 1 therefore carry the line, and column 2 is the first one
    // inside it.
    EXPECT_THAT(pixel(image, 1, 20), IsPixel(c.edge, 3)) << c.name;
    EXPECT_THAT(pixel(image, 2, 20), IsPixel(c.inside, 3)) << c.name << ": only 2 points of the line show";
    EXPECT_THAT(pixel(image, 0, 0), IsPixel(kClear, 0)) << c.name << ": rounded corner";
    // Glyph edges are blended with what lies behind them, hence the wide tolerance of 50 and the
    // low demand of more than 5 matching pixels. The exact shape of the letters depends on the
    // font.
    EXPECT_GT(countNear(image, kTitleArea, c.title, 50), 5) << c.name << ": title colour";
  }

  // Re-enabling restores the colours at once.
  ColorButton button(Rect::make(0, 0, 100, 40), "OK");
  // The two calls follow each other with no layout or drawing between them, so the accent colour
  // must come back from setEnabled itself.
  button.setEnabled(false);
  button.setEnabled(true);
  EXPECT_THAT(pixel(picture(button), 1, 20), IsPixel(kAccent, 3));
}

// Two things round the corner: the layer's corner radius, which clips, and the background path,
// which is itself drawn rounded. setCornerRadius changes the first immediately, while the second
// waits for layout().
TEST_F(ButtonsTest, AColourButtonsRadiusClipsAtOnceButItsPathFollowsAtTheNextRebuild) {
  ColorButton button(Rect::make(0, 0, 100, 40), "OK");
  button.setFill(true);
  EXPECT_EQ(button.layer()->cornerRadius(), 8);
  EXPECT_THAT(pixel(picture(button), 0, 0), IsPixel(kClear, 0));
  button.setCornerRadius(0);
  EXPECT_EQ(button.layer()->cornerRadius(), 0);
  // Taking a picture does not rebuild the path of a button that has already been laid out. With
  // the clip gone, the corner stays empty only because the old path leaves it out.
  EXPECT_THAT(pixel(picture(button), 0, 0), IsPixel(kClear, 0)) << "the background path is still rounded";
  button.layout();
  EXPECT_THAT(pixel(picture(button), 0, 0), IsPixel(kAccent, 3));
}

// The frames are read before any explicit layout(), so a button must already have placed its title
// by the end of its constructor.
TEST_F(ButtonsTest, TitlesAreCentredOnTheirMeasuredSizeAndLeftOutWithoutAFont) {
  // This has to stand before the buttons, because they measure their titles while being built.
  // With the real font the sizes would differ from one machine to the next.
  testing_support::ScopedFakeTextMeasurer fake;  // 13 points: 6.5 wide a character, 13 high
  ColorButton colour(Rect::make(0, 0, 100, 40), "OK");
  GradientButton gradient(Rect::make(0, 0, 100, 40), "OK");
  RoundButton round(Rect::make(0, 0, 100, 40), "OK");
  HierarchicalButton hierarchical(Rect::make(0, 0, 100, 40), "OK");
  HoverButton hover(Rect::make(0, 0, 100, 40), "OK");
  ToggleButton toggle(Rect::make(0, 0, 100, 40), "OK");
  // Each text layer is noted as a raw pointer and is still read after it has been taken out of the
  // layer tree. The button must therefore keep holding the layer while no title is shown.
  const std::pair<LayerDrawnButton*, const platform::TextLayer*> titled[] = {
      {&colour, colour.textLayer().get()}, {&gradient, gradient.textLayer().get()},
      {&round, round.textLayer().get()},   {&hierarchical, hierarchical.textLayer().get()},
      {&hover, hover.textLayer().get()},   {&toggle, toggle.textLayer().get()}};
  for (auto [button, text] : titled) {
    // "OK" is two characters, 2 x 6.5 = 13 wide and 13 high. Centred on (50, 20), its origin is at
    // (43.5, 13.5), half a point off the grid and not rounded.
    EXPECT_EQ(text->frame(), Rect::make(50 - 6.5, 20 - 6.5, 13, 13));
    EXPECT_EQ(text->string(), "OK");
    EXPECT_EQ(text->alignmentMode(), platform::TextLayer::Alignment::Center);
    EXPECT_FALSE(text->wrapped());
    EXPECT_EQ(text->superlayer(), button->layer().get());
    // Clearing the font is followed by layout(), the step after which the title layer is expected
    // to be gone from the tree.
    button->setFont(std::nullopt);
    button->layout();
    EXPECT_EQ(text->superlayer(), nullptr) << "no font, no title";
  }
  // The title is measured against the frame's width: a long one wraps in the measurement.
  ColorButton narrow(Rect::make(0, 0, 40, 40), "One two three");
  // At 6.5 a character "One two" needs 45.5 points, more than the 40 available, and "two three"
  // needs 58.5. Each word gets its own line, three lines of 13 giving 39.
  EXPECT_EQ(narrow.textLayer()->frame().height(), 3 * 13);
}

// Time moves only through advance(), so the scale can be compared with the timing curve to within
// 1e-9 instead of being sampled roughly.
TEST_F(ButtonsTest, APressShrinksAboutTheCentreAndAnyReleaseGrowsItBack) {
  platform::View superview(Rect::make(0, 0, 300, 200));
  // The button is placed away from its superview's origin on purpose: a layer position given in
  // superview coordinates would be (200, 140), not the (50, 20) expected below.
  auto* button = new ColorButton(Rect::make(150, 120, 100, 40), "OK");
  superview.addSubview(button);
  int clicks = 0;
  button->action = [&](platform::Button&) { ++clicks; };
  button->mouseDown(at(50, 20));
  const double pressed = now();
  // Scaling happens about the layer's position, so it has to be the button's own centre. With any
  // other point the box would drift sideways while shrinking.
  EXPECT_EQ(button->layer()->position(), (platform::Point{50, 20}));
  const platform::TimingFunction curve{platform::TimingFunction::Kind::Default};
  // Four steps of 0.05 s cover the whole 0.2 s of the press, at a quarter, a half, three quarters
  // and the end of the curve. At the halfway step the expected scale is 1 - 0.05 * curve(0.5).
  for (double step : {0.05, 0.05, 0.05, 0.05}) {
    advance(step);
    double t = now() - pressed;
    EXPECT_NEAR(shownScale(*button), 1 - 0.05 * curve.apply(t / 0.2), 1e-9) << "at " << t;
  }
  EXPECT_DOUBLE_EQ(shownScale(*button), 0.95);
  // Pressed, the box is drawn 95 % of its size about its own centre.
  QImage shrunk = picture(*button);
  // 95 % of 100 points leaves 2.5 empty on each side. Column 1 is outside the box, and column 3
  // falls in the line, which now runs from 2.5 to 4.4.
  EXPECT_THAT(pixel(shrunk, 1, 20), IsPixel(kClear, 0));
  EXPECT_THAT(pixel(shrunk, 3, 20), IsPixel(kAccent, 3));

  // Released outside: no click, and it grows back all the same.
  button->mouseUp(at(-40, 90));
  advance(0.1);
  // Halfway through the 0.2 s the scale must lie strictly between the two ends, which shows that
  // the button grows back gradually and does not jump.
  EXPECT_GT(shownScale(*button), 0.95);
  EXPECT_LT(shownScale(*button), 1.0);
  advance(0.1);
  EXPECT_DOUBLE_EQ(shownScale(*button), 1.0);
  EXPECT_EQ(clicks, 0);

  // Inside: one click.
  button->mouseDown(at(50, 20));
  button->mouseUp(at(60, 25));
  EXPECT_EQ(clicks, 1);
}

// One button of each kind is pressed twice, first disabled and then enabled. The second press
// shows that a missing animation or click in the first came from the disabled state and not from
// the setup.
TEST_F(ButtonsTest, DisabledButtonsAnimateOrIgnoreThePressByKindAndNeverClick) {
  struct Case {
    const char* name;
    // A factory is stored instead of a button, since the kinds are different classes. Each call
    // makes a new object, which the unique_ptr in the loop owns.
    std::function<LayerDrawnButton*()> make;
    bool animates;
  };
  const Case cases[] = {
      {"colour", [] { return new ColorButton(Rect::make(0, 0, 100, 40), "A"); }, true},
      {"gradient", [] { return new GradientButton(Rect::make(0, 0, 100, 40), "A"); }, true},
      {"hierarchical", [] { return new HierarchicalButton(Rect::make(0, 0, 100, 40), "A"); }, false},
      {"round", [] { return new RoundButton(Rect::make(0, 0, 100, 40), "A"); }, false},
  };
  for (const auto& c : cases) {
    std::unique_ptr<LayerDrawnButton> button(c.make());
    int clicks = 0;
    button->action = [&](platform::Button&) { ++clicks; };
    button->setEnabled(false);
    button->mouseDown(at(50, 20));
    // The animation is looked up by its key right after the press, before any time passes, so it
    // cannot have ended yet.
    EXPECT_EQ(button->layer()->animationForKey(platform::PressAnimation::key) != nullptr, c.animates) << c.name;
    button->mouseUp(at(50, 20));
    EXPECT_EQ(clicks, 0) << c.name;
    // The same button is used on, so a disabled press must leave nothing behind that would block
    // the next one.
    button->setEnabled(true);
    button->mouseDown(at(50, 20));
    EXPECT_TRUE(button->layer()->animationForKey(platform::PressAnimation::key)) << c.name;
    button->mouseUp(at(50, 20));
    EXPECT_EQ(clicks, 1) << c.name;
  }
}

TEST_F(ButtonsTest, AGradientButtonRunsItsColoursLeftToRightUnderAWhiteTitle) {
  GradientButton button(Rect::make(0, 0, 100, 40), "OK");
  QImage image = picture(button);
  // The samples are taken 8 points in from each end, where the gradient has already moved a little
  // away from its end colours. The tolerance of 8 allows for that.
  EXPECT_THAT(pixel(image, 8, 20), IsPixel(Px{62, 189, 177}, 8));
  EXPECT_THAT(pixel(image, 92, 20), IsPixel(Px{0, 182, 208}, 8));
  EXPECT_THAT(pixel(image, 1, 1), IsPixel(kClear, 0)) << "radius 16";
  // With radius 16 the arc's centre is (16, 16). The middle of this pixel, (3.5, 3.5), is about
  // 17.7 away from it and so outside. With radius 8 it would be 6.4 from (8, 8), inside, so this
  // pixel tells the two apart.
  EXPECT_THAT(pixel(image, 3, 3), IsPixel(kClear, 0));
  EXPECT_GT(countNear(image, kTitleArea, kWhite, 30), 5);

  button.setColors({Color::rgba(1, 0, 0), Color::rgba(0, 1, 0), Color::rgba(0, 0, 1)});
  image = picture(button);
  // Three colours spread evenly sit at 0, 50 and 100 points, so x = 50 is pure green. Row 3 is
  // above the title, whose white letters would otherwise cover the middle.
  EXPECT_THAT(pixel(image, 50, 3), IsPixel(Px{0, 255, 0}, 12)) << "three colours, spread evenly";
  EXPECT_THAT(pixel(image, 0, 20), IsPixel(Px{255, 0, 0}, 12));

  button.setEnabled(false);  // keeps its face, greys its title
  image = picture(button);
  EXPECT_THAT(pixel(image, 50, 3), IsPixel(Px{0, 255, 0}, 12));
  EXPECT_GT(countNear(image, kTitleArea, kDarkGrey, 30), 5);
  button.setCornerRadius(0);  // rounds the face at once
  // No layout() is called before this picture, unlike for the colour button, whose path is rebuilt
  // only then.
  EXPECT_THAT(pixel(picture(button), 0, 0), IsPixel(Px{255, 0, 0}, 12));
}

// The tint is compared with its alpha, because the button draws a translucent colour over nothing:
// 0.22 x 255 = 56.1, which becomes 56.
TEST_F(ButtonsTest, AHierarchicalButtonTintsItsBackgroundAndShowsTitleOrImageInItsColour) {
  HierarchicalButton button(Rect::make(0, 0, 100, 30), "OK");
  QImage image = picture(button);
  EXPECT_THAT(pixel(image, 4, 15), IsPixel(Px{0, 122, 255, 56}, 3)) << "system blue at 22 %";
  EXPECT_EQ(button.layer()->cornerRadius(), 4);
  EXPECT_GT(countNear(image, kTitleArea, kAccent, 40), 5);
  button.setRound(true);
  // A round button takes half its height as radius, 30 / 2 = 15, in place of the fixed 4.
  EXPECT_EQ(button.layer()->cornerRadius(), 15);
  button.setAppearance(platform::AppearanceName::dark);
  EXPECT_THAT(pixel(picture(button), 20, 15), IsPixel(Px{10, 132, 255, 56}, 3));

  // Padding adds once to the base button's natural size.
  testing_support::ScopedFakeTextMeasurer fake;
  // The plain button's frame is only 1 x 1, so the natural size must come from the title and not
  // from the frame. It is measured with the same fake measurer as the button under test, as the
  // two sizes are compared exactly.
  platform::Size base = platform::Button(Rect::make(0, 0, 1, 1), "OK").intrinsicContentSize();
  button.setHorizontalPadding(20);
  button.setVerticalPadding(8);
  // Padding is the total for both sides together: 20 makes the button 20 wider, not 40.
  EXPECT_EQ(button.intrinsicContentSize(), (platform::Size{base.width + 20, base.height + 8}));

  // Without a title: the image, tinted; the caller's image stays as it was.
  platform::ImageRef arrow = Baselith::Images::symbol("arrow.up");
  ASSERT_TRUE(arrow);
  // The flag is remembered because tinting works on a template image. The symbol may be shared
  // with other users, so setting the flag on it directly would change how they draw it too.
  const bool wasTemplate = arrow->isTemplate();
  HierarchicalButton imageOnly(Rect::make(0, 0, 32, 32));
  imageOnly.setImage(arrow);
  imageOnly.layout();
  ASSERT_EQ(imageOnly.imageLayer()->superlayer(), imageOnly.layer().get());
  ASSERT_TRUE(imageOnly.imageLayer()->contents());
  EXPECT_EQ(imageOnly.imageLayer()->contents()->width(), 16);
  // The layer covers the whole button although the picture in it is only 16 wide, so the image has
  // to be placed within the layer and not by the layer's frame.
  EXPECT_EQ(imageOnly.imageLayer()->frame(), Rect::make(0, 0, 32, 32));
  EXPECT_EQ(arrow->isTemplate(), wasTemplate);
  // The getter must return the very image that was passed in. The resized and tinted one is found
  // only in the layer's contents.
  EXPECT_EQ(imageOnly.image(), arrow);
  EXPECT_GT(countNear(picture(imageOnly), QRect(0, 0, 32, 32), kAccent, 30), 20);
  // A title wins over the image; no font shows the background alone.
  imageOnly.setTitle("A");
  imageOnly.setFont(std::nullopt);
  // With a title set and no font, the title cannot be drawn, and the image does not step in for
  // it: both layers leave the tree.
  imageOnly.layout();
  EXPECT_EQ(imageOnly.imageLayer()->superlayer(), nullptr);
  EXPECT_EQ(imageOnly.textLayer()->superlayer(), nullptr);
}

// One delegate for all three kinds of button, with a separate counter for each, so that a call to
// the wrong method would show.
class Clicks : public HoverButtonDelegate, public ToggleButtonDelegate, public ToolbarButtonDelegate {
 public:
  int hover = 0, toggle = 0, toolbar = 0;
  void hoverButtonClicked(HoverButton&) override { ++hover; }
  void toggleButtonClicked(ToggleButton&) override { ++toggle; }
  void toolbarButtonClicked(ToolbarButton&) override { ++toolbar; }
};

// Disabled grey comes first, then the hover or always-shown background, and otherwise nothing is
// drawn.
TEST_F(ButtonsTest, AHoverButtonShowsItsGreyWhileThePointerIsOverItAndTellsItsDelegateOfEveryPress) {
  struct Case {
    const char* name;
    const char* appearance;
    bool hover, always, enabled;
    Px background;
  };
  const Case cases[] = {
      {"resting", platform::AppearanceName::light, false, false, true, kClear},
      {"hover", platform::AppearanceName::light, true, false, true, Px{242, 242, 242}},
      {"hover, dark", platform::AppearanceName::dark, true, false, true, Px{41, 41, 41}},
      {"always", platform::AppearanceName::light, false, true, true, Px{242, 242, 242}},
      {"disabled", platform::AppearanceName::light, false, false, false, kLightGrey},
      {"disabled, hover", platform::AppearanceName::dark, true, true, false, kLightGrey},
  };
  for (const auto& c : cases) {
    HoverButton button(Rect::make(0, 0, 100, 40), "OK");
    button.setAppearance(c.appearance);
    button.setAlwaysShowBackground(c.always);
    // The button is disabled before the pointer enters, so the disabled hover case covers a
    // pointer arriving over a button that is already off.
    button.setEnabled(c.enabled);
    if (c.hover) button.mouseEntered(at(50, 20));
    QImage image = picture(button);
    EXPECT_THAT(pixel(image, 4, 20), IsPixel(c.background, 2)) << c.name;
    EXPECT_THAT(pixel(image, 0, 0), IsPixel(kClear, 0)) << c.name << ": radius 6";
    if (c.hover) {
      button.mouseExited(at(200, 20));
      // Only an enabled button without a permanent background loses its colour when the pointer
      // leaves. The other cases must look as they did before.
      EXPECT_THAT(pixel(picture(button), 4, 20), IsPixel(c.always || !c.enabled ? c.background : kClear, 2))
          << c.name << " after the pointer left";
    }
  }
  // The title keeps the text colour, enabled or not; the background follows
  // the flag at once.
  HoverButton button(Rect::make(0, 0, 100, 40), "OK");
  // Laid out once first, so that the fill checked after setEnabled comes from that call and not
  // from a first layout.
  button.layout();
  button.setEnabled(false);
  EXPECT_EQ(button.backgroundLayer()->fillColor(), Color::system("lightGrayColor"));
  EXPECT_EQ(button.textLayer()->foregroundColor(), Color::system("textColor"));
  // Disabling a second time must not alter the title colour either.
  button.setEnabled(false);
  EXPECT_EQ(button.textLayer()->foregroundColor(), Color::system("textColor"));
  button.setEnabled(true);

  // Every handled press reaches the delegate after the base handling,
  // released inside or not, enabled or not.
  auto clicks = std::make_shared<Clicks>();
  int actions = 0;
  button.action = [&](platform::Button&) { ++actions; };
  button.setDelegate(clicks);
  button.mouseDown(at(10, 10));
  // The press alone reports nothing. The delegate hears of it when the mouse goes up, since only
  // then is the base handling over.
  EXPECT_EQ(clicks->hover, 0);
  button.mouseUp(at(10, 10));
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(clicks->hover, 1);
  // Released outside, this press brings the delegate's count to 2, and the disabled one after it
  // makes 3. Neither runs the action, which stays at 1.
  button.mouseDown(at(10, 10));
  button.mouseUp(at(300, 10));
  button.setEnabled(false);
  button.mouseDown(at(10, 10));
  button.mouseUp(at(10, 10));
  EXPECT_EQ(clicks->hover, 3);
  EXPECT_EQ(actions, 1);
  clicks.reset();  // a released delegate is skipped
  // No count is left to check. The press only has to run to its end with the delegate gone, so the
  // button must not keep a bare pointer to it.
  button.mouseDown(at(10, 10));
  button.mouseUp(at(10, 10));
}

// A 200 x 200 image in a 100 x 40 button is not scaled down. Centred, it sticks out by 50 on the
// left and right and by 80 above and below, which is why the layer must clip.
TEST_F(ButtonsTest, CustomImagesKeepTheirOwnSizeCentredAndClipped) {
  auto big = std::make_shared<platform::Image>("big", "", platform::Image::Encoding::Svg, 200, 200, false);
  HoverButton hover(Rect::make(0, 0, 100, 40), "OK");
  RoundButton round(Rect::make(0, 0, 100, 40), "OK");
  hover.setCustomImage(big);
  round.setCustomImage(big);
  // The layers are read straight after setCustomImage with no layout() between, so the setter has
  // to place the image itself.
  for (const platform::Layer* layer : {hover.imageLayer().get(), round.imageLayer().get()}) {
    EXPECT_EQ(layer->contents(), big);
    EXPECT_EQ(layer->contentsGravity(), platform::Layer::ContentsGravity::Center);
    EXPECT_EQ(layer->frame(), Rect::make(0, 0, 100, 40));
  }
  EXPECT_TRUE(hover.layer()->masksToBounds());
  // The image lies above the title.
  const auto& sublayers = round.layer()->sublayers();
  // The size is asserted because the next lines index the list. Sublayers are drawn in order, so a
  // later one covers an earlier one.
  ASSERT_EQ(sublayers.size(), 3u);
  EXPECT_EQ(sublayers[0], round.backgroundLayer());
  EXPECT_EQ(sublayers[1], round.textLayer());
  EXPECT_EQ(sublayers[2], round.imageLayer());
  round.setCustomImage(nullptr);  // the layer stays, empty
  EXPECT_EQ(round.imageLayer()->superlayer(), round.layer().get());
  EXPECT_FALSE(round.imageLayer()->contents());
}

TEST_F(ButtonsTest, ARoundButtonIsASolidBoxWithAWhiteTitle) {
  RoundButton button(Rect::make(0, 0, 100, 40), "OK");
  QImage image = picture(button);
  EXPECT_THAT(pixel(image, 3, 20), IsPixel(kAccent, 3));
  EXPECT_THAT(pixel(image, 0, 0), IsPixel(kClear, 0));
  // The middle of this pixel, (2.5, 2.5), is about 2.1 from the arc's centre at (4, 4) and so
  // inside radius 4, while that of pixel (0, 0) is about 4.9 away and outside.
  EXPECT_THAT(pixel(image, 2, 2), IsPixel(kAccent, 40)) << "radius 4";
  EXPECT_GT(countNear(image, kTitleArea, kWhite, 30), 5);
  button.setColor(Color::rgba(0, 0.5, 0));
  EXPECT_THAT(pixel(picture(button), 3, 20), IsPixel(Px{0, 128, 0}, 3));
  button.setEnabled(false);  // looks the same
  EXPECT_THAT(pixel(picture(button), 3, 20), IsPixel(Px{0, 128, 0}, 3));
}

// For the background, disabled wins over on, and on wins over hover and always-shown. The title
// ignores the disabled state: it is coloured when the button is on, or when it is hovered with a
// permanent background.
TEST_F(ButtonsTest, AToggleButtonsBackgroundAndTitleFollowItsStates) {
  struct Case {
    const char* name;
    const char* appearance;
    bool enabled, on, hover, always;
    Px background;
    const char* title;
  };
  const Px selectionLight{210, 231, 255};
  const Case cases[] = {
      {"off", platform::AppearanceName::light, true, false, false, false, kClear, "labelColor"},
      {"hover", platform::AppearanceName::light, true, false, true, false, Px{242, 242, 242}, "labelColor"},
      // The quaternary label colour at 40 %: visible, not 4 %.
      {"hover, dark", platform::AppearanceName::dark, true, false, true, false, Px{255, 255, 255, 102}, "labelColor"},
      {"always", platform::AppearanceName::light, true, false, false, true, Px{242, 242, 242}, "labelColor"},
      {"always, hover", platform::AppearanceName::light, true, false, true, true, Px{242, 242, 242}, "systemBlueColor"},
      {"always, hover, dark", platform::AppearanceName::dark, true, false, true, true, Px{255, 255, 255, 102},
       "systemTealColor"},
      {"on", platform::AppearanceName::light, true, true, false, false, selectionLight, "systemBlueColor"},
      {"on, hover", platform::AppearanceName::light, true, true, true, true, selectionLight, "systemBlueColor"},
      {"disabled, on", platform::AppearanceName::light, false, true, false, false, kLightGrey, "systemBlueColor"},
      {"disabled, hover", platform::AppearanceName::dark, false, false, true, false, kLightGrey, "labelColor"},
  };
  for (const auto& c : cases) {
    ToggleButton button(Rect::make(0, 0, 100, 40), "OK");
    button.setAppearance(c.appearance);
    // setOn must come before mouseEntered, because it ends the hover look. In the other order the
    // hover cases would be drawn as if the pointer were elsewhere.
    button.setOn(c.on);
    button.setAlwaysShowBackground(c.always);
    button.setEnabled(c.enabled);
    if (c.hover) button.mouseEntered(at(50, 20));
    EXPECT_THAT(pixel(picture(button), 4, 20), IsPixel(c.background, 2)) << c.name;
    // Colours are compared by system name, so the same check works in either appearance without
    // knowing the resolved values.
    EXPECT_EQ(button.textLayer()->foregroundColor(), Color::system(c.title)) << c.name;
  }
  ToggleButton button(Rect::make(0, 0, 100, 40), "OK");
  button.layout();
  button.setEnabled(false);  // at once, without waiting for a layout or the pointer
  EXPECT_EQ(button.backgroundLayer()->fillColor(), Color::system("lightGrayColor"));
}

// The button only reports clicks, and whoever listens decides whether to call setOn. A caller that
// sets neither a delegate nor an action gets a button that never changes.
TEST_F(ButtonsTest, AToggleButtonLeavesItsStateToTheDelegateAndSwallowsIgnoredClicks) {
  ToggleButton button(Rect::make(0, 0, 100, 40), "OK");
  auto clicks = std::make_shared<Clicks>();
  int actions = 0;
  button.action = [&](platform::Button&) { ++actions; };
  button.setDelegate(clicks);
  button.mouseDown(at(10, 10));
  button.mouseUp(at(10, 10));
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(clicks->toggle, 1);
  EXPECT_FALSE(button.isOn());  // the click does not switch it
  button.setIgnoreClick(true);
  button.mouseDown(at(10, 10));
  // An ignored click is dropped when the mouse goes down, so no press is under way when the
  // release arrives and neither listener is called.
  EXPECT_FALSE(button.isPressed());
  button.mouseUp(at(10, 10));
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(clicks->toggle, 1);

  // Setting isOn ends the hover look until the pointer leaves and enters again.
  button.mouseEntered(at(10, 10));
  EXPECT_TRUE(button.hover());
  button.setOn(false);
  EXPECT_FALSE(button.hover());
  // No fill at all is expected, and it must be gone straight after setOn. The pointer has not
  // left, so no exit event would clear it.
  EXPECT_EQ(button.backgroundLayer()->fillColor(), std::nullopt);

  // The on colour is the selection colour of the appearance the button was made in.
  {
    // The appearance is changed only for this block, and the button is created inside it because
    // the colour is picked during construction.
    testing_support::ScopedAppearance dark{platform::AppearanceName::dark};
    ToggleButton made(Rect::make(0, 0, 10, 10));
    EXPECT_EQ(made.onColor(), Color::rgb255(51, 81, 115));
  }
  // An icon needs a size; it sits 4 points from the left, centred.
  button.setIcon(Baselith::Images::symbol("arrow.up"));
  EXPECT_EQ(button.imageLayer()->superlayer(), nullptr);
  button.setIconSize({16, 16});
  EXPECT_EQ(button.imageLayer()->superlayer(), nullptr);  // stored only
  button.layout();
  // Vertically the icon is centred: (40 - 16) / 2 = 12.
  EXPECT_EQ(button.imageLayer()->frame(), Rect::make(4, 12, 16, 16));
  EXPECT_EQ(button.layer()->sublayers().back(), button.imageLayer()) << "the icon lies above the title";
}

// One button is taken through a chain of states, so the order of the steps matters: each check
// relies on the colour, selection and enabled state left by the ones before.
TEST_F(ButtonsTest, AToolbarButtonShowsItsIconAndA22PercentBackgroundWhileHoveredOrSelected) {
  platform::ImageRef symbol = Baselith::Images::symbol("arrow.up");
  ASSERT_TRUE(symbol);
  const bool wasTemplate = symbol->isTemplate();
  ToolbarButton button(Rect::make(0, 0, 32, 32));
  button.setTitle("never shown");
  EXPECT_FALSE(button.imageLayer()->contents()) << "no image: nothing";
  EXPECT_THAT(pixel(picture(button), 3, 16), IsPixel(kClear, 0));
  button.setCustomImage(symbol);
  ASSERT_TRUE(button.imageLayer()->contents());
  EXPECT_EQ(button.imageLayer()->contents()->height(), 14) << "14 points";
  EXPECT_EQ(button.imageLayer()->contents()->configuration()->weight, 0.0);
  EXPECT_EQ(symbol->isTemplate(), wasTemplate) << "the caller's image is not changed";
  QImage image = picture(button);
  EXPECT_GT(countNear(image, QRect(0, 0, 32, 32), kAccent, 30), 10) << "the icon in the accent colour";
  EXPECT_THAT(pixel(image, 3, 16), IsPixel(kClear, 0));
  button.mouseEntered(at(16, 16));
  EXPECT_THAT(pixel(picture(button), 3, 16), IsPixel(Px{0, 122, 255, 56}, 3));
  EXPECT_THAT(pixel(picture(button), 0, 0), IsPixel(kClear, 0)) << "radius 6";
  // Set while the pointer is over the button, the colour must reach both the visible background
  // and the icon without a new hover event.
  button.setCustomColor(Color::rgba(1, 0, 0));
  EXPECT_THAT(pixel(picture(button), 3, 16), IsPixel(Px{255, 0, 0, 56}, 3));
  EXPECT_GT(countNear(picture(button), QRect(0, 0, 32, 32), Px{255, 0, 0}, 30), 10);

  button.setSelected(true);  // ends the hover look, keeps the background
  EXPECT_FALSE(button.hover());
  // The pointer leaving must not remove the background now, since the selection is what keeps it.
  // Deselecting then clears it, as no hover look is left to hold it.
  button.mouseExited(at(100, 100));
  EXPECT_THAT(pixel(picture(button), 3, 16), IsPixel(Px{255, 0, 0, 56}, 3));
  button.setSelected(false);
  EXPECT_THAT(pixel(picture(button), 3, 16), IsPixel(kClear, 0));

  // Disabled: no hover look, but a hover look it had stays until cleared.
  button.setEnabled(false);
  button.mouseEntered(at(16, 16));
  EXPECT_FALSE(button.hover());
  button.setEnabled(true);
  button.mouseEntered(at(16, 16));
  // Disabled, the button ignores both entering and leaving. A hover look gained while it was
  // enabled therefore outlasts the pointer, until the move into a window resets it.
  button.setEnabled(false);
  button.mouseExited(at(100, 100));
  EXPECT_TRUE(button.hover());
  platform::Window window(Rect::make(0, 0, 100, 100));
  window.contentView()->addSubview(&button);  // moving into a window ends it
  EXPECT_FALSE(button.hover());
  // The button is a local variable and the window, declared after it, is destroyed first. Taking
  // the button out of the view tree keeps the window from tearing down a view it did not create.
  button.removeFromSuperview();

  // Every handled press reaches the delegate, disabled or not.
  auto clicks = std::make_shared<Clicks>();
  button.setDelegate(clicks);
  // The button is still disabled at this point, yet the press is counted. As with the toggle
  // button, a click does not change the selected state.
  button.mouseDown(at(16, 16));
  button.mouseUp(at(16, 16));
  EXPECT_EQ(clicks->toolbar, 1);
  EXPECT_FALSE(button.isSelected());
}

// Cursor rectangles are a snapshot: they are built when the view enters a window and again when
// the window is told to invalidate them. A change of the enabled state alone does not touch them.
TEST_F(ButtonsTest, ALinkButtonShowsThePointingHandWhileEnabledAsOfTheLastRebuild) {
  platform::Window window(Rect::make(0, 0, 200, 100));
  auto* link = new LinkButton(Rect::make(10, 10, 120, 24), "Home page");
  EXPECT_EQ(link->style(), platform::Button::Style::Link);
  EXPECT_TRUE(link->cursorRects().empty());
  window.contentView()->addSubview(link);
  ASSERT_EQ(link->cursorRects().size(), 1u);
  EXPECT_EQ(link->cursorRects()[0].rect, link->bounds());
  EXPECT_EQ(link->cursorRects()[0].cursor, platform::Cursor::PointingHand);
  link->setEnabled(false);  // the rectangles stay as they were
  EXPECT_EQ(link->cursorRects()[0].cursor, platform::Cursor::PointingHand);
  window.invalidateCursorRectsForView(link);
  // Rebuilding replaces the old rectangle instead of adding a second one, and the disabled link
  // still has a rectangle, now with the arrow.
  ASSERT_EQ(link->cursorRects().size(), 1u);
  EXPECT_EQ(link->cursorRects()[0].cursor, platform::Cursor::Arrow);
}

}  // namespace

namespace {

using namespace Vistel;
using namespace control_testing;
using platform::Rect;

class HoverChurnTest : public ControlTest {};

// Guards against layers or tracking areas piling up, which would slow down a long-lived window
// without changing how a single hover looks.
TEST_F(HoverChurnTest, AThousandHoverChangesLeaveTheSameLayers) {
  std::vector<std::unique_ptr<platform::View>> controls;
  controls.push_back(std::make_unique<HoverButton>(Rect::make(0, 0, 100, 30), "A"));
  controls.push_back(std::make_unique<ToggleButton>(Rect::make(0, 0, 100, 30), "A"));
  controls.push_back(std::make_unique<ToolbarButton>(Rect::make(0, 0, 30, 30)));
  controls.push_back(std::make_unique<HoverLabel>(Rect::make(0, 0, 100, 30), "A"));
  for (auto& control : controls) {
    // This is a copy, not a reference, so it keeps the starting list. Comparing it later finds
    // replaced layers as well as added or reordered ones.
    const auto before = control->layer()->sublayers();
    const auto areas = control->trackingAreas().size();
    for (int i = 0; i < 1000; ++i) {
      if (i % 2 == 0) {
        control->mouseEntered(at(5, 5));
      } else {
        control->mouseExited(at(500, 5));
      }
      // The indices 0, 100, up to 900 are all even, so each of these ten layouts runs just after
      // the pointer entered and rebuilds the control in its hover look. The last step, 999, is an
      // exit.
      if (i % 100 == 0) control->layout();
    }
    EXPECT_EQ(control->layer()->sublayers(), before) << "the same layers, in the same order";
    EXPECT_EQ(control->trackingAreas().size(), areas) << "one tracking area, replaced";
  }
}

}  // namespace
