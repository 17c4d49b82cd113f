// The tile and hover views, the page dots and the tour pager, offscreen:
// pixels of the fill, hover and selection ring in both appearances, what
// reaches the delegate, the dots' geometry and clicks (also for counts,
// sizes and distances that make no dots), and paging with wrap-around.

#include <functional>
#include <utility>
#include <vector>

#include "Vistel/Tiles/TileView.h"
#include "Vistel/Tour/Tour.h"
#include "tests/Vistel/ControlTestSupport.h"

namespace {

using namespace Vistel;
using namespace control_testing;
using platform::MouseEvent;
using platform::Rect;

// Keeps the callbacks in order, so a test can compare the whole sequence. They take a plain View
// because the same delegate type serves both TileView and HoverView.
class Reports : public TileViewDelegate {
 public:
  std::vector<std::string> seen;
  void didClick(platform::View&) override { seen.push_back("click"); }
  void didEnter(platform::View&) override { seen.push_back("enter"); }
  void didExit(platform::View&) override { seen.push_back("exit"); }
};

// Members are built in declaration order, so the application and the light appearance exist before
// any view a test creates. The tour fixture inherits this, and its pager is destroyed before these
// members.
class TilesTest : public testing::Test {
 protected:
  QApplication& app_ = testing_support::qtApplication();
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
  testing_support::VirtualTimeEnvironment time_;
  MouseEvent event_;
};

TEST_F(TilesTest, TheFillFollowsAppearanceAndHoverAndTheSelectionRingIsThreePointsOfLinkColour) {
  struct Case {
    const char* appearance;
    bool hover;
    Px fill;
  };
  const Case cases[] = {
      {platform::AppearanceName::light, false, {247, 247, 248}},
      {platform::AppearanceName::light, true, {231, 231, 232}},
      {platform::AppearanceName::dark, false, {52, 54, 57}},
      {platform::AppearanceName::dark, true, {68, 70, 73}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.appearance) + (c.hover ? " hover" : " rest"));
    // A new tile for each case, so neither the hover nor the selection of the last one carries
    // over.
    TileView tile(Rect::make(0, 0, 100, 60));
    tile.setAppearance(c.appearance);
    if (c.hover) tile.mouseEntered(event_);
    QImage image = picture(tile);
    EXPECT_THAT(pixel(image, 50, 30), IsPixel(c.fill, 2));
    // Rounded corners of radius 8 leave the very corner clear.
    EXPECT_EQ(pixel(image, 0, 0).a, 0);
    tile.setSelected(true);
    image = picture(tile);
    // Turning the const char* into a std::string makes this compare the text and not the
    // addresses.
    const Px link = std::string(c.appearance) == platform::AppearanceName::light ? Px{0, 104, 218} : Px{65, 156, 255};
    // The ring covers 2.5 points inside the bounds: columns 0 and 1 wholly,
    // column 2 half, column 3 is fill again.
    EXPECT_THAT(pixel(image, 0, 30), IsPixel(link, 3));
    EXPECT_THAT(pixel(image, 1, 30), IsPixel(link, 3));
    // The half-covered column must be a blend, matching neither colour. In the light its red lies
    // about midway between 0 and 247, far outside the tolerance of 3.
    EXPECT_FALSE(near(pixel(image, 2, 30), link, 3) || near(pixel(image, 2, 30), c.fill, 3));
    EXPECT_THAT(pixel(image, 3, 30), IsPixel(c.fill, 2));
    EXPECT_THAT(pixel(image, 50, 30), IsPixel(c.fill, 2));
  }
}

TEST_F(TilesTest, ASelectedTileOfRadiusZeroHasASquareRing) {
  TileView tile(Rect::make(0, 0, 40, 40));
  tile.setRadius(0);
  tile.setSelected(true);
  QImage image = picture(tile);
  // With radius 0 even the corner pixel belongs to the ring, whereas the default radius leaves it
  // clear.
  EXPECT_THAT(pixel(image, 0, 0), IsPixel(Px(0, 104, 218), 3));
  EXPECT_THAT(pixel(image, 1, 1), IsPixel(Px(0, 104, 218), 3));
  EXPECT_THAT(pixel(image, 3, 20), IsPixel(Px(247, 247, 248), 2));
  EXPECT_THAT(pixel(image, 20, 20), IsPixel(Px(247, 247, 248), 2));
}

TEST_F(TilesTest, HoverAndClicksReachTheDelegateOnlyWhereTheSwitchesAllow) {
  struct Case {
    bool enableHover, selectable, disableInteraction;
    std::vector<std::string> expected;
    bool hoverLook;
  };
  // Without hover the tile neither changes its look nor reports entry and exit; without selectable
  // it keeps the click to itself. The last row expects the same as the first: disableInteraction
  // does not stop handlers that are called directly, as they are here.
  const Case cases[] = {
      {true, true, false, {"enter", "click", "exit"}, true},
      {false, true, false, {"click"}, false},
      {true, false, false, {"enter", "exit"}, true},
      {true, true, true, {"enter", "click", "exit"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enableHover << c.selectable << c.disableInteraction);
    TileView tile(Rect::make(0, 0, 100, 60));
    auto reports = std::make_shared<Reports>();
    tile.setDelegate(reports);
    tile.setEnableHover(c.enableHover);
    tile.setSelectable(c.selectable);
    tile.setDisableInteraction(c.disableInteraction);
    tile.mouseEntered(event_);
    EXPECT_EQ(tile.mouseOver(), c.hoverLook);
    tile.mouseDown(event_);
    EXPECT_FALSE(tile.isSelected()) << "a click never selects by itself";
    tile.mouseExited(event_);
    EXPECT_FALSE(tile.mouseOver());
    EXPECT_EQ(reports->seen, c.expected);
  }
}

TEST_F(TilesTest, TrackingStartsAtTheAwakeStepAndAGoneDelegateIsSkipped) {
  TileView tile(Rect::make(0, 0, 100, 60));
  HoverView hover(Rect::make(0, 0, 100, 60));
  EXPECT_TRUE(tile.trackingAreas().empty());
  EXPECT_TRUE(hover.trackingAreas().empty());
  // A view built in code has no tracking area until this step, so a caller that creates one by
  // hand must run it.
  platform::awakeViewTree(tile);
  platform::awakeViewTree(hover);
  ASSERT_EQ(tile.trackingAreas().size(), 1u);
  EXPECT_EQ(tile.trackingAreas()[0].options, 0x281u);
  ASSERT_EQ(hover.trackingAreas().size(), 1u);
  EXPECT_EQ(hover.trackingAreas()[0].options, 0x281u);
  {
    // The inner scope gives up the test's only reference to the delegate. The mouse calls that
    // follow must cope with that, and the hover state must still change.
    auto reports = std::make_shared<Reports>();
    tile.setDelegate(reports);
  }
  tile.mouseEntered(event_);
  tile.mouseDown(event_);
  EXPECT_TRUE(tile.mouseOver());
}

TEST_F(TilesTest, TheHoverViewShowsAHighlightOfRadiusFourOnlyWhileThePointerIsOver) {
  HoverView hover(Rect::make(0, 0, 60, 30));
  hover.setHoverColor(platform::Color::rgb255(200, 0, 0));
  auto reports = std::make_shared<Reports>();
  hover.setDelegate(reports);
  EXPECT_EQ(pixel(picture(hover), 30, 15).a, 0);
  hover.mouseEntered(event_);
  QImage image = picture(hover);
  EXPECT_THAT(pixel(image, 30, 15), IsPixel(Px(200, 0, 0), 2));
  EXPECT_EQ(pixel(image, 0, 0).a, 0) << "corner of radius 4";
  EXPECT_THAT(pixel(image, 2, 2), IsPixel(Px(200, 0, 0), 2)) << "radius 4, not 8";
  // setRadius() does not reach the highlight. Were it used, even the largest radius a height of 30
  // allows, 15, would leave (2, 2) clear: that pixel's centre is about 17.7 from the corner's
  // centre at (15, 15).
  hover.setRadius(20);
  EXPECT_THAT(pixel(picture(hover), 2, 2), IsPixel(Px(200, 0, 0), 2));
  hover.mouseExited(event_);
  EXPECT_EQ(pixel(picture(hover), 30, 15).a, 0);
  hover.setEnableHover(false);
  hover.mouseEntered(event_);
  EXPECT_EQ(pixel(picture(hover), 30, 15).a, 0);
  // The view was entered and left with hover enabled while this delegate was attached, so an empty
  // list means that HoverView draws its highlight without reporting it.
  EXPECT_TRUE(reports->seen.empty());
}

class DotsListener : public DotViewDelegate {
 public:
  std::vector<int> selected;
  void didSelectDot(int index) override { selected.push_back(index); }
};

TEST_F(TilesTest, DotGeometryIsCentredAndBadValuesGiveNoDots) {
  // Returns the left edges of the dots and checks on the way that each sits 1 point above the
  // bottom and is 2 points smaller than the height.
  auto xs = [](platform::Size size, int count, double distance) {
    std::vector<double> out;
    for (const Rect& r : DotView::dotRects(size, count, distance)) {
      EXPECT_EQ(r.minY(), 1);
      EXPECT_EQ(r.width(), size.height - 2);
      out.push_back(r.minX());
    }
    return out;
  };
  // The distance is the gap between dots: a diameter of 8 plus 12 repeats every 20 points. Three
  // dots span 48, and the first starts at 25, one point left of the exact 26.
  EXPECT_EQ(xs({100, 10}, 3, 12), (std::vector<double>{25, 45, 65}));
  EXPECT_EQ(xs({101, 10}, 1, 12), (std::vector<double>{45}));  // trunc(50.5) - trunc(5)
  // With no gap the dots touch: 41 + 8 = 49.
  EXPECT_EQ(xs({100, 10}, 2, 0), (std::vector<double>{41, 49}));
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Bad {
    platform::Size size;
    int count;
    double distance;
  };
  // A height of 2 leaves a diameter of 0 and a height of 1 a negative one. The huge count must be
  // turned down before a list of that length is built, and NaN or infinity must not reach the
  // positions.
  for (const Bad& b :
       {Bad{{100, 10}, 0, 12}, Bad{{100, 10}, -3, 12}, Bad{{100, 10}, 2000000000, 12}, Bad{{100, 2}, 3, 12},
        Bad{{100, 1}, 3, 12}, Bad{{100, 10}, 3, nan}, Bad{{100, 10}, 3, inf}, Bad{{nan, 10}, 3, 12}}) {
    EXPECT_TRUE(DotView::dotRects(b.size, b.count, b.distance).empty()) << b.count << " " << b.distance;
  }
}

TEST_F(TilesTest, DotsDrawTheSelectedDotInAccentAndClicksHitOnlyADotsColumn) {
  DotView dots(Rect::make(0, 0, 100, 10));
  dots.setCount(3);
  dots.setSelectedDot(1);
  auto listener = std::make_shared<DotsListener>();
  dots.setDelegate(listener);
  QImage image = picture(dots);
  // Dot centres at x 29, 49, 69; y 5 from the top (bottom edge 1, diameter 8).
  EXPECT_THAT(pixel(image, 49, 5), IsPixel(kAccent, 3));
  EXPECT_THAT(pixel(image, 29, 5), IsPixel(Px(0, 0, 0, 26), 3));
  EXPECT_EQ(pixel(image, 39, 5).a, 0);
  // Dot 0 covers x 25 to 33 and dot 1 covers 45 to 53. The right edge is outside, so 33 and 53
  // miss; 5 and 99 lie beyond the outer dots.
  for (double x : {33.0, 53.0, 5.0, 99.0}) {
    event_.location = {x, 9};
    dots.mouseDown(event_);
  }
  EXPECT_TRUE(listener->selected.empty());
  // The left edge 45 does count as dot 1. The height is ignored: y 0 is below the dot, which
  // starts at 1, and still hits.
  event_.location = {45, 0};
  dots.mouseDown(event_);
  event_.location = {25, 5};
  dots.mouseDown(event_);
  EXPECT_EQ(listener->selected, (std::vector<int>{1, 0}));
  // A click also moves the selection, here to the dot clicked last, besides telling the delegate.
  EXPECT_EQ(dots.selectedDot(), 0);
  // A selection outside the dots lights none; huge and negative counts draw nothing.
  dots.setSelectedDot(7);
  EXPECT_EQ(countNear(picture(dots), QRect(0, 0, 100, 10), kAccent, 10), 0);
  for (int count : {-5, 2000000000}) {
    dots.setCount(count);
    QImage none = picture(dots);
    EXPECT_EQ(countNear(none, none.rect(), Px(0, 0, 0, 26), 10) + countNear(none, none.rect(), kAccent, 10), 0);
  }
}

// A page whose view is a plain view tagged with its number.
class Page : public platform::ViewController {
 public:
  explicit Page(int n) : n_(n) {}
  void loadView() override {
    auto* v = new platform::View(Rect::make(0, 0, 50, 50));
    v->setTag(n_);
    setView(v);
  }

 private:
  int n_;
};

class TourTest : public TilesTest {
 protected:
  void SetUp() override {
    // Scenes are registered globally, so they are cleared before and after each test; otherwise
    // the wrong scene registered in the last test could reach another one.
    platform::Storyboard::clear();
    tour_ = TourController::makeViewController();
    ASSERT_TRUE(tour_);
  }
  void TearDown() override { platform::Storyboard::clear(); }
  void pages(int n) {
    std::vector<std::shared_ptr<platform::ViewController>> list;
    for (int i = 0; i < n; ++i) list.push_back(std::make_shared<Page>(i));
    tour_->setViewControllers(list);
  }
  // The tag of the page in the host, or -1.
  int shown() {
    auto& subs = tour_->hostView()->subviews();
    // The old page must leave the host when a new one is shown. This is EXPECT and not ASSERT
    // because a gtest ASSERT can only be used in a function returning void.
    EXPECT_LE(subs.size(), 1u);
    return subs.empty() ? -1 : subs[0]->tag();
  }
  std::unique_ptr<TourViewController> tour_;
};

TEST_F(TourTest, ButtonsWrapAroundAtBothEndsAndDotsFollow) {
  pages(3);
  // view() loads the pager's view; viewWillAppear() then shows the first page and sets up dots and
  // buttons for the list given before.
  tour_->view();
  tour_->viewWillAppear();
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(tour_->dotsView()->count(), 3);
  EXPECT_FALSE(tour_->previous()->isHiddenView());
  // From page 0 of 3 this wraps back to 2, and the next click wraps forward to 0.
  tour_->previous()->performClick();
  EXPECT_EQ(shown(), 2);
  EXPECT_EQ(tour_->dotsView()->selectedDot(), 2);
  tour_->next()->performClick();
  EXPECT_EQ(shown(), 0);
  tour_->next()->performClick();
  EXPECT_EQ(shown(), 1);
  // A dot click shows its page; the lit dot again shows the same page.
  tour_->dotsView()->setFrameSize({200, 12});
  // Taken after the resize, since the dots' places depend on the view's size.
  const Rect third = tour_->dotsView()->dotRects()[2];
  MouseEvent click;
  click.location = {third.midX(), 5};
  tour_->dotsView()->mouseDown(click);
  EXPECT_EQ(shown(), 2);
  // Clicking the dot already lit must not add the page a second time; shown() also checks that the
  // host holds at most one.
  tour_->dotsView()->mouseDown(click);
  EXPECT_EQ(shown(), 2);
  // Showing the tour again starts over at the first page with the first dot lit.
  tour_->viewWillAppear();
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(tour_->dotsView()->selectedDot(), 0);
}

TEST_F(TourTest, OnePageHidesTheControlsAndNoPagesShowNothing) {
  pages(1);
  tour_->view();
  tour_->viewWillAppear();
  EXPECT_EQ(shown(), 0);
  EXPECT_TRUE(tour_->previous()->isHiddenView());
  EXPECT_TRUE(tour_->next()->isHiddenView());
  EXPECT_TRUE(tour_->dotsView()->isHiddenView());
  pages(0);
  // The list was replaced while the pager was loaded; appearing again brings the dots to the new
  // count.
  tour_->viewWillAppear();
  EXPECT_EQ(tour_->dotsView()->count(), 0);
  tour_->showPage(0);
  EXPECT_EQ(shown(), -1);
  // With no pages there is nothing to wrap around to: both buttons must leave the host empty and
  // never take a remainder by zero.
  tour_->previousClicked();
  tour_->nextClicked();
  EXPECT_EQ(shown(), -1);
}

TEST_F(TourTest, PagingBeforeTheViewIsLoadedLoadsItFirst) {
  // Each entry is called on a fresh pager whose view was never asked for.
  const std::vector<std::pair<std::function<void(TourViewController&)>, int>> cases = {
      {[](TourViewController& t) { t.showPage(2); }, 2},
      {[](TourViewController& t) { t.nextClicked(); }, 1},
      {[](TourViewController& t) { t.previousClicked(); }, 2},
  };
  // The pager from SetUp is replaced for each entry, since the first call loads the view. With
  // three pages, next goes from 0 to 1 and previous wraps to 2.
  for (const auto& [call, page] : cases) {
    platform::Storyboard::clear();
    tour_ = TourController::makeViewController();
    ASSERT_TRUE(tour_);
    pages(3);
    ASSERT_FALSE(tour_->isViewLoaded());
    call(*tour_);
    EXPECT_TRUE(tour_->isViewLoaded());
    EXPECT_EQ(shown(), page);
  }
}

TEST_F(TourTest, AnotherControllerUnderTheTourSceneGivesNoPager) {
  platform::Storyboard::clear();
  // Registers a plain Page under the name the pager is looked up by. It is a view controller but
  // no TourViewController, so the factory must return null and not a pointer of the wrong type.
  platform::Storyboard::registerScene(
      TourController::storyboard, TourController::storyboard, [] { return std::make_unique<Page>(0); }, true);
  EXPECT_FALSE(TourController::makeViewController());
}

}  // namespace
