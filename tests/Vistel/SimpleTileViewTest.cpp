/*
 * Calls the mouse handlers and setters of one tile directly, then reads back its layer's border,
 * shadow, fill and transform. A recording delegate keeps the order of the click, enter and exit
 * reports. Each test gets a fresh tile in the light appearance under virtual time, so slides can
 * be sampled at exact moments. The cases separate what a hover draws from what the delegate hears,
 * as the two are switched independently.
 */
#include "Vistel/Controls/SimpleTileView.h"

#include "platform/ui/Appearance.h"
#include "tests/Vistel/GraphTestSupport.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Vistel;
using platform::Color;
using platform::MouseEvent;
using platform::Rect;

class Reports : public SimpleTileViewDelegate {
 public:
  std::vector<std::string> seen;
  void didClick(SimpleTileView&) override { seen.push_back("click"); }
  void didEnter(SimpleTileView&) override { seen.push_back("enter"); }
  void didExit(SimpleTileView&) override { seen.push_back("exit"); }
};

class SimpleTileViewTest : public testing::Test {
 protected:
  // The delegate is attached here because reports_ is declared after tile_ and is not yet built
  // when the tile is constructed.
  void SetUp() override { tile_.setDelegate(reports_); }
  const platform::Layer& layer() { return *tile_.layer(); }

  QApplication& app_ = testing_support::qtApplication();  // before any view
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
  testing_support::VirtualTimeEnvironment time_;
  SimpleTileView tile_{Rect::make(0, 0, 200, 120)};
  std::shared_ptr<Reports> reports_ = std::make_shared<Reports>();
  MouseEvent event_;
};

TEST_F(SimpleTileViewTest, ATileIsATranslucentRoundedPanelWithARestingShadowInTheLight) {
  EXPECT_EQ(layer().cornerRadius(), 8);
  EXPECT_TRUE(layer().masksToBounds());
  EXPECT_EQ(layer().backgroundColor(), Color::system("whiteColor").withAlpha(0.35));
  EXPECT_EQ(layer().shadowOpacity(), 0.15);
  EXPECT_EQ(layer().shadowColor(), Color::system("darkGrayColor"));
  EXPECT_EQ(layer().shadowRadius(), 8);
  EXPECT_EQ(layer().borderWidth(), 0);
  ASSERT_TRUE(tile_.trackingArea());
  // The dark look is read after an explicit layout(). It drops the resting shadow fully: opacity 0
  // and no colour.
  tile_.setAppearance(platform::AppearanceName::dark);
  tile_.layout();
  EXPECT_EQ(layer().backgroundColor(), Color::rgb255(60, 64, 75, 0.6));
  EXPECT_EQ(layer().shadowOpacity(), 0);
  EXPECT_EQ(layer().shadowColor(), std::nullopt);
  EXPECT_EQ(hoverDisplayModeFromRawValue(2), HoverDisplayMode::shadow);
  // Raw values beyond the last mode or below zero give nullopt, so a bad number never turns into a
  // mode.
  EXPECT_EQ(hoverDisplayModeFromRawValue(3), std::nullopt);
  EXPECT_EQ(hoverDisplayModeFromRawValue(-1), std::nullopt);
}

TEST_F(SimpleTileViewTest, SelectionOutranksTheHoverBorder) {
  tile_.setSelected(true);
  EXPECT_EQ(layer().borderWidth(), 0);  // no selection without enableSelection
  // The selected flag set earlier is remembered: enabling selection draws the ring without a
  // second setSelected().
  tile_.setEnableSelection(true);
  EXPECT_EQ(layer().borderWidth(), 3.0);
  EXPECT_EQ(layer().borderColor(), Color::system("systemBlueColor"));
  tile_.setAllowHover(true);
  tile_.mouseEntered(event_);
  EXPECT_TRUE(tile_.isMouseEntered());
  EXPECT_EQ(layer().borderWidth(), 3.0);  // still the selection
  tile_.setSelectionWidth(1.5);
  tile_.setSelectionColor(Color::rgba(1, 0, 0));
  tile_.updateLook();
  EXPECT_EQ(layer().borderWidth(), 1.5);
  EXPECT_EQ(layer().borderColor(), Color::rgba(1, 0, 0));
  // No exit event was sent, so deselect() itself has to clear the hover state; otherwise the hover
  // border would take the place of the selection ring.
  tile_.deselect();  // both borders go
  EXPECT_FALSE(tile_.isSelected());
  EXPECT_FALSE(tile_.isMouseEntered());
  EXPECT_EQ(layer().borderWidth(), 0);
  EXPECT_EQ(layer().borderColor(), std::nullopt);
}

TEST_F(SimpleTileViewTest, TheRectangleStyleDrawsABorderWhileThePointerIsInside) {
  tile_.setAllowHover(true);
  tile_.mouseEntered(event_);
  EXPECT_EQ(layer().borderWidth(), 2.0);
  EXPECT_EQ(layer().borderColor(), Color::system("systemBlueColor").withAlpha(0.75));
  tile_.mouseExited(event_);
  EXPECT_EQ(layer().borderWidth(), 0);
  tile_.setBorderWidth(4);
  tile_.setBorderColor(Color::rgba(0, 1, 0));
  tile_.mouseEntered(event_);
  EXPECT_EQ(layer().borderWidth(), 4);
  EXPECT_EQ(layer().borderColor(), Color::rgba(0, 1, 0));
  // resetHover() removes the border silently: the list below ends with the second "enter" and has
  // no "exit" after it.
  tile_.resetHover();
  EXPECT_FALSE(tile_.isMouseEntered());
  EXPECT_EQ(layer().borderWidth(), 0);
  EXPECT_THAT(reports_->seen, testing::ElementsAre("enter", "exit", "enter"));
}

TEST_F(SimpleTileViewTest, WithoutHoverEntryAndExitStillReachTheDelegate) {
  tile_.mouseEntered(event_);
  EXPECT_EQ(layer().borderWidth(), 0);
  EXPECT_FALSE(tile_.isMouseEntered());
  tile_.mouseExited(event_);
  tile_.mouseDown(event_);
  // Disabling interaction stops clicks only. The list holds one "click", from before the switch,
  // and still gains an "enter" after it.
  tile_.setDisableInteraction(true);
  tile_.mouseDown(event_);  // swallowed
  tile_.mouseEntered(event_);
  EXPECT_THAT(reports_->seen, testing::ElementsAre("enter", "exit", "click", "enter"));
  reports_.reset();  // held weakly: a gone delegate hears nothing
  tile_.mouseExited(event_);
}

TEST_F(SimpleTileViewTest, TheShiftStyleSlidesEightPointsLeftOverAFifthOfASecond) {
  tile_.setAllowHover(true);
  tile_.setHoverDisplayMode(HoverDisplayMode::shift);
  const double start = platform::clock().monotonic();
  tile_.mouseEntered(event_);
  EXPECT_FALSE(tile_.isMouseEntered());  // never the border
  EXPECT_EQ(layer().borderWidth(), 0);
  // The layer's own transform jumps to its final value at once; only presentedTransform() shows
  // the slide in progress.
  EXPECT_EQ(layer().transform(), platform::AffineTransform::translation(-8, 0));
  EXPECT_EQ(layer().anchorPoint(), (platform::Point{0.5, 0.5}));
  // The anchor is the centre, so the position must be the centre of the 200 by 120 frame, (100,
  // 60), or the tile would sit elsewhere.
  EXPECT_EQ(layer().position(), (platform::Point{100, 60}));
  EXPECT_NEAR(layer().presentedTransform(start + 0.1).tx, -4, 1e-9);
  EXPECT_EQ(layer().presentedTransform(start + 0.25).tx, -8);
  // Lets the slide finish, so the way back starts from -8. It is linear: 0.05 s of 0.2 s is a
  // quarter, which leaves -6.
  time_.advance(1);
  const double back = platform::clock().monotonic();
  tile_.mouseExited(event_);
  EXPECT_TRUE(layer().transform().isIdentity());
  EXPECT_NEAR(layer().presentedTransform(back + 0.05).tx, -6, 1e-9);
  EXPECT_EQ(layer().presentedTransform(back + 0.3).tx, 0);
}

TEST_F(SimpleTileViewTest, TheShadowStyleGlowsInTheBorderOrAccentColour) {
  tile_.setAllowHover(true);
  tile_.setHoverDisplayMode(HoverDisplayMode::shadow);
  tile_.mouseEntered(event_);
  EXPECT_EQ(layer().shadowOpacity(), 0.16);
  EXPECT_EQ(layer().shadowColor(), Color::system("controlAccentColor"));
  EXPECT_EQ(layer().shadowRadius(), 8);
  tile_.mouseExited(event_);
  EXPECT_EQ(layer().shadowOpacity(), 0.15);  // the resting shadow again
  EXPECT_EQ(layer().shadowColor(), Color::system("darkGrayColor"));
  tile_.setAppearance(platform::AppearanceName::dark);
  // A border colour, once set, replaces the accent colour in the glow. The dark glow is also
  // weaker, 0.06 against 0.16.
  tile_.setBorderColor(Color::rgba(1, 0, 1));
  tile_.mouseEntered(event_);
  EXPECT_EQ(layer().shadowOpacity(), 0.06);
  EXPECT_EQ(layer().shadowColor(), Color::rgba(1, 0, 1));
  // Leaving restores the resting look of the current appearance, which in the dark is no shadow,
  // not the light one seen at first.
  tile_.mouseExited(event_);
  EXPECT_EQ(layer().shadowOpacity(), 0);
  EXPECT_EQ(layer().shadowColor(), std::nullopt);
}

}  // namespace
