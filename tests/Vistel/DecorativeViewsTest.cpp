// The decorative views offscreen: their layer styles and pixels in both
// appearances, the rounded bottom corners of the clip view (also with a
// radius larger than the view), hairlines, the window styling, the split
// view without divider and the view that lets the pointer through.

#include <QLabel>
#include <QPushButton>

#include "Vistel/Decor/DecorativeViews.h"
#include "Vistel/Look/Constants.h"
#include "tests/Vistel/ControlTestSupport.h"

namespace {

using namespace Vistel;
using namespace control_testing;
using platform::Color;
using platform::Rect;

// Members are built in the order they are declared, so the application exists before the
// appearance and the virtual clock, and outlives both on the way down.
class DecorativeViewsTest : public testing::Test {
 protected:
  QApplication& app_ = testing_support::qtApplication();
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
  testing_support::VirtualTimeEnvironment time_;
};

// Covers styles that are set at construction, through a setter or during layout, which is why only
// the capsule needs layout calls.
TEST_F(DecorativeViewsTest, LayerStylesFollowTheirProperties) {
  RoundView round(Rect::make(0, 0, 40, 40));
  EXPECT_EQ(round.layer()->cornerRadius(), 8);
  EXPECT_EQ(round.layer()->backgroundColor(), Color::system("secondaryLabelColor"));
  EXPECT_EQ(round.layer()->borderColor(), std::nullopt) << "no border without a border colour";
  // The border width is already in place without a colour, so setting the colour is enough to make
  // the border appear.
  EXPECT_EQ(round.layer()->borderWidth(), 0.5);
  round.setBorderColor(Color::system("controlAccentColor"));
  EXPECT_EQ(round.layer()->borderColor(), Color::system("controlAccentColor"));

  ColorView capsule(Rect::make(0, 0, 60, 20));
  capsule.layout();
  // The radius is half the height, here 20 / 2. It is recomputed in layout, so the resize to 30
  // below needs a second call before 15 can be expected.
  EXPECT_EQ(capsule.layer()->cornerRadius(), 10);
  EXPECT_TRUE(capsule.layer()->masksToBounds());
  capsule.setFrameSize({60, 30});
  capsule.layout();
  EXPECT_EQ(capsule.layer()->cornerRadius(), 15);
  capsule.setColor(Color::rgb255(1, 2, 3));
  EXPECT_EQ(capsule.layer()->backgroundColor(), Color::rgb255(1, 2, 3));

  CardView card(Rect::make(0, 0, 60, 30));
  EXPECT_EQ(card.layer()->cornerRadius(), 8);
  // Taken from the centre of the card, well away from the rounded corners.
  EXPECT_THAT(pixel(picture(card), 30, 15), IsPixel(Px(247, 247, 248), 2));
}

TEST_F(DecorativeViewsTest, ShadowViewStylesItselfWhenPlacedAndSwapsColoursWithTheAppearance) {
  platform::View parent(Rect::make(0, 0, 100, 100));
  auto* shadow = new ShadowView(Rect::make(10, 10, 50, 50));
  EXPECT_FALSE(shadow->wantsLayer()) << "a view never placed keeps a plain layer";
  // Being added to a parent is what triggers the styling, so everything checked after this line
  // depends on it.
  parent.addSubview(shadow);
  ASSERT_TRUE(shadow->wantsLayer());
  EXPECT_EQ(shadow->layer()->backgroundColor(), Color::system("whiteColor"));
  EXPECT_EQ(shadow->layer()->shadowColor(), Color::system("shadowColor"));
  EXPECT_EQ(shadow->layer()->shadowOpacity(), 0.15);
  EXPECT_EQ(shadow->layer()->shadowRadius(), 20);
  EXPECT_EQ(shadow->layer()->shadowOffset(), (platform::Size{0, 0}));
  shadow->setAppearance(platform::AppearanceName::dark);
  // Called directly so that the colours are recomputed at this point, after the view's own
  // appearance became dark.
  shadow->viewDidChangeEffectiveAppearance();
  EXPECT_EQ(shadow->layer()->backgroundColor(), Color::rgb255(28, 27, 29));
  EXPECT_EQ(shadow->layer()->shadowColor(), Color::system("whiteColor"));
}

// The radius is limited to half the height: 100 on a view 20 high becomes 10. Negative and NaN
// radii count as 0, which leaves the corners square.
TEST_F(DecorativeViewsTest, TheClipViewRoundsTheBottomCornersAndClampsAnOversizedRadius) {
  struct Case {
    double radius;
    double effective;
    bool bottomCornerCut;
  };
  for (const Case& c :
       {Case{0, 0, false}, Case{8, 8, true}, Case{100, 10, true}, Case{-4, 0, false}, Case{std::nan(""), 0, false}}) {
    SCOPED_TRACE(c.radius);
    ClipView clip(Rect::make(0, 0, 60, 20));
    clip.setRadius(c.radius);
    // An opaque background makes the cut visible, because a pixel with alpha 0 can then only come
    // from the mask.
    clip.layer()->setBackgroundColor(Color::rgb255(200, 0, 0));
    EXPECT_EQ(clip.effectiveRadius(), c.effective);
    QImage image = picture(clip);
    // Rows top first: the bottom corners are at row 19.
    EXPECT_EQ(pixel(image, 0, 19).a == 0, c.bottomCornerCut);
    EXPECT_EQ(pixel(image, 59, 19).a == 0, c.bottomCornerCut);
    EXPECT_THAT(pixel(image, 0, 0), IsPixel(Px(200, 0, 0), 2)) << "top corners stay square";
    EXPECT_THAT(pixel(image, 59, 0), IsPixel(Px(200, 0, 0), 2));
    EXPECT_THAT(pixel(image, 30, 10), IsPixel(Px(200, 0, 0), 2));
    EXPECT_THAT(pixel(image, 30, 19), IsPixel(Px(200, 0, 0), 2)) << "the mask never turns inside out";
  }
}

TEST_F(DecorativeViewsTest, HairlinesHaveOneEdgeThroughTheMiddle) {
  HorizontalLine across(Rect::make(0, 0, 20, 10));
  EXPECT_EQ(across.lineWidth(), Constants::twoPixels());
  // An even width keeps both edges of the band on whole pixels, so a row is either painted or
  // empty.
  across.setLineWidth(2);
  across.setColor(Color::rgb255(0, 0, 200));
  QImage image = picture(across);
  // The band y 3 to 5 from the bottom: rows 5 and 6 from the top.
  for (int row = 0; row < 10; ++row) EXPECT_EQ(pixel(image, 10, row).a > 0, row == 5 || row == 6) << row;
  VerticalLine down(Rect::make(0, 0, 10, 20));
  down.setLineWidth(2);
  down.setColor(Color::rgb255(0, 0, 200));
  image = picture(down);
  for (int column = 0; column < 10; ++column) {
    // The middle is at x 5 and the line reaches from 3 to 5. Columns count from the left in the
    // view and in the image alike, so unlike the rows above they need no turning round.
    EXPECT_EQ(pixel(image, column, 10).a > 0, column == 3 || column == 4) << column;
  }
}

TEST_F(DecorativeViewsTest, WindowContentIsWhiteInTheLightAndClearInTheDark) {
  WindowContentView content(Rect::make(0, 0, 20, 20));
  EXPECT_THAT(pixel(picture(content), 10, 10), IsPixel(kWhite, 1));
  content.setAppearance(platform::AppearanceName::dark);
  // Alpha 0 means that nothing was painted, so whatever lies behind the content shows through.
  EXPECT_EQ(pixel(picture(content), 10, 10).a, 0);
}

TEST_F(DecorativeViewsTest, TheWindowIsResizableWithoutZoomButtonAndATransparentTitleBar) {
  // Resizable is left out of the requested style, so finding it below shows that the window adds
  // it by itself.
  Vistel::Window window(Rect::make(0, 0, 200, 100), platform::Window::Titled | platform::Window::Closable);
  EXPECT_TRUE(window.styleMask() & platform::Window::Resizable);
  EXPECT_TRUE(window.isStandardButtonHidden(platform::Window::ButtonKind::Zoom));
  EXPECT_TRUE(window.titlebarAppearsTransparent());
}

TEST_F(DecorativeViewsTest, PanesOfTheSplitViewMeetEdgeToEdge) {
  NoDividerSplitView split;
  split.addWidget(new QLabel("a"));
  split.addWidget(new QLabel("b"));
  // The panes get their geometry only once the splitter is shown and the pending events have run,
  // so reading it earlier would give stale positions.
  split.resize(200, 50);
  split.show();
  QApplication::processEvents();
  EXPECT_EQ(split.handleWidth(), 0);
  // In Qt, the right edge of a rectangle is its last column, left + width - 1, so adjoining panes
  // differ by exactly 1.
  EXPECT_EQ(split.widget(1)->geometry().left(), split.widget(0)->geometry().right() + 1);
}

TEST_F(DecorativeViewsTest, PointerEventsPassThroughANonInteractiveViewToWhatLiesBehind) {
  platform::View parent(Rect::make(0, 0, 100, 100));
  auto* behind = new platform::View(Rect::make(0, 0, 100, 100));
  parent.addSubview(behind);
  auto* cover = new NonInteractiveView(Rect::make(0, 0, 100, 100));
  parent.addSubview(cover);
  auto* inside = new platform::View(Rect::make(10, 10, 30, 30));
  cover->addSubview(inside);
  // Qt skips hidden children when it looks for the child at a point, so the tree has to be shown
  // first.
  parent.show();
  QApplication::processEvents();
  EXPECT_EQ(parent.childAt(50, 50), behind);
  // View rectangles count from the bottom and widget points from the top. The inner view covers 10
  // to 40 from the bottom, which is 60 to 90 from the top of a parent 100 high, so (20, 80) does
  // fall inside it.
  EXPECT_EQ(parent.childAt(20, 80), behind) << "a view inside never takes the pointer either";
}

}  // namespace
