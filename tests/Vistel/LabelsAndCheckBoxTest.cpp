// The check box's look and click cycle, the animated, hover and tag labels
// drawn offscreen, and the initial values of every control.

#include <cmath>
#include <limits>

#include "Baselith/Foundation/Images.h"
#include "Vistel/Controls/AnimatedLabel.h"
#include "Vistel/Controls/CheckBox.h"
#include "Vistel/Controls/ColorButton.h"
#include "Vistel/Controls/GradientButton.h"
#include "Vistel/Controls/HierarchicalButton.h"
#include "Vistel/Controls/HoverButton.h"
#include "Vistel/Controls/HoverLabel.h"
#include "Vistel/Controls/RoundButton.h"
#include "Vistel/Controls/TagLabel.h"
#include "Vistel/Controls/ToggleButton.h"
#include "Vistel/Controls/ToolbarButton.h"
#include "platform/ui/Window.h"
#include "tests/Vistel/ControlTestSupport.h"

namespace {

using namespace Vistel;
using namespace control_testing;
using platform::Color;
using platform::Rect;

// Records the reported states in order, so a test can check both the values and how often the box
// called back.
class States : public CheckBoxDelegate {
 public:
  std::vector<int> seen;
  void stateChanged(int state) override { seen.push_back(state); }
};

class CheckBoxTest : public ControlTest {};

// A fresh box is drawn for each of the three states and probed at fixed pixels, so the box colour
// and the presence or absence of both marks are checked in one picture.
TEST_F(CheckBoxTest, TheBoxAndMarkFollowTheState) {
  struct Case {
    int state;
    Px box;
    bool bar, check;
  };
  // Pixels, top row first: the bar's middle at (10, 9), the check's lowest corner at (8, 14).
  const Case cases[] = {{CheckBox::mixedState, kAccent, true, false},
                        {CheckBox::offState, kSystemGrey, false, false},
                        {CheckBox::onState, kAccent, false, true}};
  for (const auto& c : cases) {
    CheckBox box(Rect::make(0, 0, 20, 20));
    box.setState(c.state);
    QImage image = picture(box);
    // With a corner radius of 20 / 5 = 4 the corner's centre is (4, 4). Pixel (3, 3) lies about
    // 0.7 from it and shows the box colour, while (0, 0) lies about 4.9 away, beyond the curve,
    // and stays clear.
    EXPECT_THAT(pixel(image, 3, 3), IsPixel(c.box, 2)) << c.state;
    EXPECT_THAT(pixel(image, 0, 0), IsPixel(kClear, 0)) << "rounded by a fifth of the width";
    // The result of near() is compared with the flag, so a mark that shows in the wrong state
    // fails as surely as one that is missing.
    EXPECT_EQ(near(pixel(image, 10, 9), kWhite, 10), c.bar) << c.state;
    EXPECT_EQ(near(pixel(image, 8, 14), kWhite, 10), c.check) << c.state;
    // The two probes above look at single pixels; for the off state the whole picture is searched,
    // so a mark drawn anywhere else is caught too.
    if (!c.bar && !c.check) {
      EXPECT_EQ(countNear(image, image.rect(), kWhite, 10), 0);
    }
    // The mark's stroke is a seventh of the box's width, about 2.86 here.
    EXPECT_DOUBLE_EQ(box.imageLayer()->lineWidth(), 20.0 / 7);
  }
  // A value outside the three keeps the box's colour and shows no mark.
  CheckBox box(Rect::make(0, 0, 20, 20));
  // A new box starts out mixed, with the accent colour. Going through off first makes grey the
  // colour to be kept, so the check below can tell a kept colour from the initial one.
  box.setState(CheckBox::offState);
  box.setState(5);
  QImage image = picture(box);
  EXPECT_THAT(pixel(image, 3, 3), IsPixel(kSystemGrey, 2));
  EXPECT_EQ(countNear(image, image.rect(), kWhite, 10), 0);
  // The accent colour has its own dark variant, so the same on state gives a different blue once
  // the appearance has changed.
  box.setAppearance(platform::AppearanceName::dark);
  box.setState(CheckBox::onState);
  EXPECT_THAT(pixel(picture(box), 3, 3), IsPixel(Px{10, 132, 255}, 2));
}

// Clicks leave the mixed state for off and then alternate between off and on; they do not lead
// back to mixed.
TEST_F(CheckBoxTest, ClicksCycleMixedOffOnOffAndReportEveryAcceptedOne) {
  CheckBox box(Rect::make(0, 0, 20, 20));
  auto states = std::make_shared<States>();
  box.setDelegate(states);
  EXPECT_EQ(box.state(), CheckBox::mixedState);
  for (int i = 0; i < 3; ++i) box.mouseDown(at(10, 10));
  EXPECT_THAT(states->seen, testing::ElementsAre(CheckBox::offState, CheckBox::onState, CheckBox::offState));
  // A state outside the three has no successor in the cycle, so the click keeps 7 but the delegate
  // still hears of it.
  box.setState(7);  // left as it is, and still reported
  box.mouseDown(at(10, 10));
  EXPECT_EQ(box.state(), 7);
  EXPECT_EQ(states->seen.back(), 7);
  box.setState(CheckBox::onState);
  box.setEnabled(false);  // no toggle, no report; looks the same
  box.mouseDown(at(10, 10));
  EXPECT_EQ(box.state(), CheckBox::onState);
  // Four reports: three from the first clicks and one from the click at 7. Neither the setState
  // calls nor the click on the disabled box added one.
  EXPECT_EQ(states->seen.size(), 4u);
  EXPECT_THAT(pixel(picture(box), 3, 3), IsPixel(kAccent, 2));
  box.setEnabled(true);
  states.reset();  // a released delegate is skipped
  box.mouseDown(at(10, 10));
  // The click still toggles from on to off, so the state change does not depend on there being a
  // delegate to tell.
  EXPECT_EQ(box.state(), CheckBox::offState);
}

// Resizing alone leaves the layers as they were; the new size reaches them only through a layout,
// called directly or by drawing.
TEST_F(CheckBoxTest, LayoutRebuildsTheGeometryAndWritingTheSameStateDoesNothing) {
  CheckBox box(Rect::make(0, 0, 20, 20));
  // Lays out at 20 x 20 first, so that the layers have a known old size to keep after the resize.
  box.layout();
  box.setFrameSize({40, 40});
  box.setState(CheckBox::mixedState);  // the same value: no rebuild
  // The frame would read 40 x 40 here if the resize or the repeated state had rebuilt the
  // geometry.
  EXPECT_EQ(box.shapeLayer()->frame().size, (platform::Size{20, 20}));
  box.layout();  // a layout takes the new size
  EXPECT_EQ(box.shapeLayer()->frame().size, (platform::Size{40, 40}));
  EXPECT_DOUBLE_EQ(box.imageLayer()->lineWidth(), 40.0 / 7);
  EXPECT_EQ(box.imageLayer()->path().bounds(), box.mixedMarkPath().bounds());
  box.setFrameSize({30, 30});
  QImage image = picture(box);  // drawing lays out first
  EXPECT_EQ(image.size(), QSize(30, 30));
  EXPECT_THAT(pixel(image, 27, 15), IsPixel(kAccent, 2));
  // The bar's middle, (10, 9) in a box of 20, scales by 1.5 to about (15, 14). White there and
  // accent near the right edge show that the drawing used the 30-point size and not the 40-point
  // layout before it.
  EXPECT_THAT(pixel(image, 15, 14), IsPixel(kWhite, 10));
}

TEST_F(CheckBoxTest, ThePointingHandShowsOverTheWholeBoxEnabledOrNot) {
  platform::Window window(Rect::make(0, 0, 100, 100));
  auto* box = new CheckBox(Rect::make(10, 10, 20, 20));
  // Disabled before it joins the window, since this is the state in which a control might be
  // expected to give up its cursor.
  box->setEnabled(false);
  window.contentView()->addSubview(box);
  ASSERT_EQ(box->cursorRects().size(), 1u);
  // The cursor rectangle is in the box's own coordinates, so it is compared with the bounds and
  // not with the frame, which starts at (10, 10).
  EXPECT_EQ(box->cursorRects()[0].rect, box->bounds());
  EXPECT_EQ(box->cursorRects()[0].cursor, platform::Cursor::PointingHand);
}

class LabelsTest : public ControlTest {
 protected:
  // Fixed character sizes make the expected numbers computable by hand: "abcde" at size 16
  // measures 5 x 8 = 40 by 16, whatever fonts the machine has.
  testing_support::ScopedFakeTextMeasurer fake_;  // characters half the size wide, lines the size high
};

// The width is the text's width + 2 x offset + 1 and the height is the text's height +
// heightOffset + 1. Both are kept as constraints that the label finds again by their identifiers.
TEST_F(LabelsTest, ATagLabelSizesItselfThroughTwoIdentifiedConstraints) {
  platform::FlippedView root(Rect::make(0, 0, 300, 100));
  auto* tag = new TagLabel(Rect::make(10, 10, 5, 5));
  root.addSubview(tag);
  // These two only place the label. They do not count among its own constraints, which is why the
  // checks below expect exactly two, the width and the height.
  platform::View::constrain(tag, platform::LayoutAttribute::Top, &root, platform::LayoutAttribute::Top, 10);
  platform::View::constrain(tag, platform::LayoutAttribute::Leading, &root, platform::LayoutAttribute::Leading, 10);
  EXPECT_FALSE(tag->layer()->backgroundColor()) << "no look before the first update";
  EXPECT_EQ(tag->layer()->cornerRadius(), 4);
  EXPECT_TRUE(tag->layer()->masksToBounds());
  tag->setFont(platform::Font::system(16));
  tag->setStringValue("abcde");  // 40 x 16
  ASSERT_TRUE(tag->constraintWithIdentifier("width"));
  // 40 + 2 x 6 + 1 = 53, and for the height 16 + 4 + 1 = 21.
  EXPECT_EQ(tag->constraintWithIdentifier("width")->constant, 53);
  EXPECT_EQ(tag->constraintWithIdentifier("height")->constant, 21);
  EXPECT_EQ(tag->constraints().size(), 2u);
  // The constants take effect on the frame in the parent's layout, which replaces the initial 5 x
  // 5.
  root.layout();
  EXPECT_EQ(tag->frame(), Rect::make(10, 10, 53, 21));
  EXPECT_EQ(tag->textColor(), Color::system("systemGreenColor"));
  EXPECT_EQ(tag->layer()->backgroundColor(), Color::system("systemGreenColor").withAlphaReplaced(0.22));

  tag->setStringValue("abcdefghij");  // the constants change, nothing is added
  // Ten characters of 8 make 80, and 80 + 12 + 1 = 93.
  EXPECT_EQ(tag->constraintWithIdentifier("width")->constant, 93);
  EXPECT_EQ(tag->constraints().size(), 2u);
  tag->setOffset(0.25);
  // 80 + 2 x 0.25 + 1 = 81.5, and the fraction is dropped, not rounded up.
  EXPECT_EQ(tag->constraintWithIdentifier("width")->constant, 81) << "81.5 truncated";

  tag->setAutoCalculateSize(false);
  tag->setStringValue("a");
  // With automatic sizing off the old constant stays; "a" would otherwise have given 8 + 0.5 + 1,
  // cut to 9.
  EXPECT_EQ(tag->constraintWithIdentifier("width")->constant, 81);
  tag->setColor(Color::system("systemRedColor"));  // colours follow all the same
  EXPECT_EQ(tag->textColor(), Color::system("systemRedColor"));

  // Constraints the label has already are reused.
  TagLabel placed(Rect::make(0, 0, 5, 5));
  auto width = platform::View::constrain(&placed, platform::LayoutAttribute::Width, 100);
  // The identifier is what lets the label recognise this constraint as its width. It must be set
  // before the first update, or the label would add a second width beside it.
  width->identifier = "width";
  placed.setFont(std::nullopt);  // no font: 2 x offset + 1 by heightOffset + 1
  placed.setStringValue("ignored");
  // Without a font the text counts as 0 x 0, so only the padding is left: 2 x 6 + 1 = 13 wide and
  // 4 + 1 = 5 high.
  EXPECT_EQ(width->constant, 13);
  EXPECT_EQ(placed.constraintWithIdentifier("height")->constant, 5);
  EXPECT_EQ(placed.constraints().size(), 2u);
}

// Each axis is judged by itself: an infinite offset makes the width 0 while the height stays 21.
// Offsets that are NaN, infinite or far too large all end at 0, but 8e6 still fits and gives 40 +
// 16000000 + 1 = 16000041.
TEST_F(LabelsTest, ATagLabelGivesSizesItCannotTakeNoRoomAtAll) {
  struct Case {
    double offset, heightOffset;
    double width, height;
  };
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {{inf, 4, 0, 21},    {6, -inf, 53, 0},  {nan, nan, 0, 0},
                        {1e30, 1e19, 0, 0}, {-1e30, 4, 0, 21}, {8e6, 4, 16000041, 21}};
  for (const auto& c : cases) {
    TagLabel tag(Rect::make(0, 0, 5, 5), "abcde");
    tag.setFont(platform::Font::system(16));
    // No text is set after this; the two offset setters must update the constants themselves.
    tag.setHeightOffset(c.heightOffset);
    tag.setOffset(c.offset);
    EXPECT_EQ(tag.constraintWithIdentifier("width")->constant, c.width) << c.offset;
    EXPECT_EQ(tag.constraintWithIdentifier("height")->constant, c.height) << c.heightOffset;
  }
}

// The progress is held within 0 to 1, so -0.2 fills nothing and 1.7 fills all 100 points. None and
// NaN both mean no progress and get no fill layer.
TEST_F(LabelsTest, ATagLabelsProgressFillsAFractionOfItsWidth) {
  struct Case {
    std::optional<double> progress;
    int filledTo;  // pixels from the left at 25 % over the 22 % background
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {{0.5, 50}, {-0.2, 0}, {1.7, 100}, {std::nullopt, 0}, {nan, 0}, {0.0, 0}};
  // Alpha 0.22 x 255 is about 56. The fill at 0.25 over it gives 0.22 + 0.25 x 0.78 = 0.415, about
  // 106.
  const Px background{40, 205, 65, 56};
  const Px filled{40, 205, 65, 106};  // 0.22 + 0.25 x 0.78
  for (const auto& c : cases) {
    TagLabel tag(Rect::make(0, 0, 100, 20));
    // Keeps the frame at 100 points, so that a progress of 0.5 ends at pixel 50.
    tag.setAutoCalculateSize(false);
    tag.setProgress(c.progress);
    QImage image = picture(tag);
    if (c.filledTo > 0) {
      // Probing two pixels to either side of the edge keeps clear of its blended pixels; row 2 is
      // still inside the rounded corners of radius 4 at both ends.
      EXPECT_THAT(pixel(image, c.filledTo - 2, 2), IsPixel(filled, 3)) << c.filledTo;
    }
    if (c.filledTo < 100) {
      EXPECT_THAT(pixel(image, c.filledTo + 2, 2), IsPixel(background, 3)) << c.filledTo;
    }
    // A fill layer (maybe empty) for every progress that is a number.
    EXPECT_EQ(tag.layer()->sublayers().size(), c.progress && !std::isnan(*c.progress) ? 1u : 0u);
  }
  // Setting none removes the fill; a label that sizes itself fills its new width.
  platform::FlippedView root(Rect::make(0, 0, 300, 100));
  auto* tag = new TagLabel(Rect::make(0, 0, 5, 5));
  root.addSubview(tag);
  tag->setFont(platform::Font::system(16));
  // Set before the text, while the label is still 5 points wide, so the fill has to follow when
  // the layout widens the label to 53.
  tag->setProgress(1.0);
  tag->setStringValue("abcde");
  root.layoutSubtreeIfNeeded();
  EXPECT_EQ(tag->progressLayer()->path().bounds(), Rect::make(0, 0, 53, 21));
  tag->setProgress(std::nullopt);
  // The layer object outlives the progress but is detached from the label, so nothing of it is
  // drawn.
  EXPECT_EQ(tag->progressLayer()->superlayer(), nullptr);
}

TEST_F(LabelsTest, AnAnimatedLabelCrossFadesToItsNewTitle) {
  AnimatedLabel label(Rect::make(0, 0, 120, 24), "Before");
  EXPECT_EQ(label.duration(), 0.75);
  // The text given to the constructor is not a title; title() stays empty until setTitle is
  // called.
  EXPECT_FALSE(label.title());
  label.setTextColor(Color::rgba(0, 0, 0));
  // The fade is an animation on the label's layer, so the layer has to exist before the title
  // changes. The white background then makes the pictures opaque and comparable.
  label.setWantsLayer(true);
  label.layer()->setBackgroundColor(Color::rgba(1, 1, 1));
  QImage before = picture(label);
  label.setTitle("After");
  EXPECT_EQ(label.stringValue(), "After");
  // The cast gives null both for a missing animation and for one of another kind, so the assertion
  // covers the two at once.
  auto fade = std::dynamic_pointer_cast<platform::Transition>(label.layer()->animationForKey(AnimatedLabel::fadeKey));
  ASSERT_TRUE(fade);
  EXPECT_EQ(fade->duration, 0.75);
  EXPECT_EQ(fade->timingFunction.kind, platform::TimingFunction::Kind::EaseInEaseOut);
  EXPECT_EQ(picture(label), before) << "the fade starts from the old text";
  label.setDuration(2);  // a running fade keeps its length
  EXPECT_EQ(label.layer()->animationForKey(AnimatedLabel::fadeKey)->duration, 0.75);
  // Half of 0.75 s, then the other half. Had setDuration(2) stretched the running fade, the
  // picture at 0.75 s would still be a blend and differ from the reference.
  advance(0.375);
  QImage halfway = picture(label);
  EXPECT_NE(halfway, before);
  advance(0.375);
  QImage after = picture(label);
  // A label that has its final text from the start and so never fades; its colours must match the
  // first label's for the pictures to be equal.
  AnimatedLabel reference(Rect::make(0, 0, 120, 24), "After");
  reference.setTextColor(Color::rgba(0, 0, 0));
  reference.setWantsLayer(true);
  reference.layer()->setBackgroundColor(Color::rgba(1, 1, 1));
  EXPECT_EQ(after, picture(reference));
  EXPECT_NE(halfway, after);

  label.setTitle(std::nullopt);  // an empty text, with the fade
  EXPECT_EQ(label.stringValue(), "");
  EXPECT_TRUE(label.layer()->animationForKey(AnimatedLabel::fadeKey));
  label.setDuration(0);  // no fade at all
  label.setTitle("Now");
  // The fade to the empty title had not run out, since no time has passed, so this also shows that
  // it does not linger under the key.
  EXPECT_FALSE(label.layer()->animationForKey(AnimatedLabel::fadeKey));

  AnimatedLabel plain(Rect::make(0, 0, 120, 24), "Before");  // without a layer: at once
  plain.setTitle("After");
  EXPECT_EQ(plain.stringValue(), "After");
  EXPECT_FALSE(plain.layer());
}

// The selection takes precedence over hovering, as the dark case with both set shows, and only the
// selection turns the text blue.
TEST_F(LabelsTest, AHoverLabelShowsTheHoverGreyOrTheSelectionColourBehindItsCentredText) {
  struct Case {
    const char* appearance;
    bool on, hover;
    Px background;
    const char* text;
  };
  const Case cases[] = {
      {platform::AppearanceName::light, false, false, kClear, "labelColor"},
      {platform::AppearanceName::light, false, true, Px{242, 242, 242}, "labelColor"},
      {platform::AppearanceName::dark, false, true, Px{255, 255, 255, 102}, "labelColor"},
      {platform::AppearanceName::light, true, false, Px{210, 231, 255}, "systemBlueColor"},
      {platform::AppearanceName::dark, true, true, Px{51, 81, 115}, "systemBlueColor"},
  };
  for (const auto& c : cases) {
    HoverLabel label(Rect::make(0, 0, 100, 24), "Label");
    label.setAppearance(c.appearance);
    label.setOn(c.on);
    if (c.hover) label.mouseEntered(at(50, 12));
    // Pixel 3 lies left of the centred text, which starts at 33.75, so only the background is
    // measured.
    EXPECT_THAT(pixel(picture(label), 3, 12), IsPixel(c.background, 2)) << c.appearance << c.on << c.hover;
    EXPECT_EQ(label.textLayer()->foregroundColor(), Color::system(c.text));
    // Five characters of 6.5 make 32.5 by 13, so half of each is taken off the label's middle,
    // (50, 12).
    EXPECT_EQ(label.textLayer()->frame(), Rect::make(50 - 16.25, 12 - 6.5, 32.5, 13)) << "centred";
  }
  HoverLabel label(Rect::make(0, 0, 100, 24), "Label");
  label.setOn(true);
  label.setAppearance(platform::AppearanceName::dark);  // redrawn in the new appearance
  EXPECT_THAT(pixel(picture(label), 3, 12), IsPixel(Px{51, 81, 115}, 2));
  label.setStringValue("Longer text");  // the text layer follows
  EXPECT_EQ(label.textLayer()->string(), "Longer text");
  label.setIcon(Baselith::Images::symbol("arrow.up"));
  EXPECT_EQ(label.imageLayer()->superlayer(), nullptr) << "no size, no icon";
  label.setIconSize({12, 12});
  EXPECT_EQ(label.imageLayer()->superlayer(), nullptr) << "stored only";
  label.layout();
  // The icon sits 4 points from the left and is centred vertically: (24 - 12) / 2 = 6.
  EXPECT_EQ(label.imageLayer()->frame(), Rect::make(4, 6, 12, 12));
  label.setFont(std::nullopt);
  label.layout();
  // Without a font there is nothing to measure or draw the text with, so the layout takes the text
  // layer out.
  EXPECT_EQ(label.textLayer()->superlayer(), nullptr);
}

}  // namespace

namespace {

using namespace Vistel;
using platform::Color;
using platform::Rect;

class InitialValuesTest : public control_testing::ControlTest {};

// Default-constructs the controls and reads them before anything is set or drawn. A changed
// default shows up here even if no drawing test depends on it.
TEST_F(InitialValuesTest, EveryControlStartsWithItsInitialValuesAndLayers) {
  ColorButton colour;
  EXPECT_FALSE(colour.fill());
  EXPECT_EQ(colour.lineWidth(), 4.0);
  EXPECT_EQ(colour.color(), Color::system("controlAccentColor"));
  EXPECT_FALSE(colour.textColor());
  EXPECT_EQ(colour.cornerRadius(), 8.0);
  EXPECT_TRUE(colour.textLayer() && colour.backgroundLayer());

  GradientButton gradient;
  EXPECT_EQ(gradient.colors(), (std::vector<Color>{Color::rgb255(62, 189, 177), Color::rgb255(0, 182, 208)}));
  EXPECT_EQ(gradient.cornerRadius(), 16.0);
  EXPECT_TRUE(gradient.maskingLayer() && gradient.gradientLayer() && gradient.textLayer());

  HierarchicalButton hierarchical;
  EXPECT_EQ(hierarchical.horizontalPadding(), 0.0);
  EXPECT_EQ(hierarchical.verticalPadding(), 0.0);
  EXPECT_FALSE(hierarchical.isRound());
  EXPECT_EQ(hierarchical.color(), Color::system("systemBlueColor"));

  HoverButton hover;
  EXPECT_FALSE(hover.delegate());
  EXPECT_EQ(hover.textColor(), Color::system("textColor"));
  EXPECT_FALSE(hover.alwaysShowBackground());
  EXPECT_FALSE(hover.customImage());
  EXPECT_FALSE(hover.hover());
  // Asserted first because the next line reads the tracking area's options.
  ASSERT_TRUE(hover.trackingArea());
  // The options are compared as a whole, so an additional flag would fail too. Active always means
  // that hovering is noticed even in a window that is not the key window.
  EXPECT_EQ(hover.trackingAreas().at(0).options, platform::TrackMouseEnteredAndExited | platform::TrackActiveAlways);

  RoundButton round;
  EXPECT_EQ(round.color(), Color::system("systemBlueColor"));
  EXPECT_FALSE(round.customImage());

  ToggleButton toggle;
  // A zero size stands for no icon being shown, so an icon needs a size as well as an image.
  EXPECT_EQ(toggle.iconSize(), (platform::Size{0, 0}));
  EXPECT_FALSE(toggle.delegate());
  EXPECT_FALSE(toggle.hover());
  EXPECT_EQ(toggle.onColor(), Color::rgb255(210, 231, 255));
  EXPECT_FALSE(toggle.alwaysShowBackground());
  EXPECT_FALSE(toggle.ignoreClick());
  EXPECT_FALSE(toggle.isOn());
  EXPECT_FALSE(toggle.icon());

  ToolbarButton toolbar;
  EXPECT_FALSE(toolbar.delegate());
  EXPECT_FALSE(toolbar.customImage());
  EXPECT_FALSE(toolbar.customColor());
  EXPECT_EQ(toolbar.pointSize(), 14.0);
  EXPECT_EQ(toolbar.iconWeight(), 0.0);
  EXPECT_FALSE(toolbar.isSelected());
  EXPECT_FALSE(toolbar.hover());

  CheckBox box;
  EXPECT_EQ(box.state(), CheckBox::mixedState);
  EXPECT_TRUE(box.isEnabled());
  EXPECT_FALSE(box.delegate());

  AnimatedLabel animated;
  EXPECT_EQ(animated.duration(), 0.75);
  EXPECT_FALSE(animated.title());

  HoverLabel hoverLabel;
  EXPECT_EQ(hoverLabel.iconSize(), (platform::Size{0, 0}));
  EXPECT_FALSE(hoverLabel.hover());
  EXPECT_FALSE(hoverLabel.isOn());
  EXPECT_FALSE(hoverLabel.icon());

  TagLabel tag;
  // The fill layer is made only once a progress is set; until then the pointer is null, so callers
  // have to check it.
  EXPECT_FALSE(tag.progressLayer());
  EXPECT_EQ(tag.color(), Color::system("systemGreenColor"));
  // With the heightOffset of 4 below, this is the padding behind the 53 x 21 label computed in the
  // tag tests.
  EXPECT_EQ(tag.offset(), 6.0);
  EXPECT_FALSE(tag.progress());
  EXPECT_TRUE(tag.autoCalculateSize());
  EXPECT_EQ(tag.heightOffset(), 4.0);
  // The label sizes itself through its own width and height constraints; constraints derived from
  // its initial frame would conflict with them.
  EXPECT_FALSE(tag.translatesAutoresizingMaskIntoConstraints());
}

}  // namespace
