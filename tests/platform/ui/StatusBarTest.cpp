/*
 * Exercises status items on a bar that has no display: their length, the picture made from their
 * button's views, visibility reports and clicks. Items come from the one bar that
 * StatusBar::system() hands out, so the bar is state shared between the tests. For that reason the
 * tests take their item off again at the end, and the first one checks that the bar is then empty.
 * Pictures are read after pending events have run or after renderNow().
 */
#include <gmock/gmock.h>

#include <QCoreApplication>

#include "platform/ui/Appearance.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StatusBar.h"
#include "tests/support/ui/Printers.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace platform;

class Swatch : public View {
 public:
  Swatch(const Rect& frame, Color color) : View(frame), color_(std::move(color)) {}
  void draw(GraphicsContext& c, const Rect&) override { c.fillRect(bounds(), color_); }

 private:
  Color color_;
};

// Black in a light appearance, white in a dark one, as the row's texts.
class AppearanceSwatch : public View {
 public:
  using View::View;
  void draw(GraphicsContext& c, const Rect&) override {
    c.fillRect(bounds(),
               isDarkAppearanceName(currentDrawingAppearance()) ? Color::rgba(1, 1, 1) : Color::rgba(0, 0, 0));
  }
};

// Starts the Qt application before a test body runs and holds a light appearance for the length of
// the test.
class StatusBarTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::qtApplication(); }
  testing_support::ScopedAppearance appearance_{AppearanceName::light};
};

TEST_F(StatusBarTest, WithoutADisplayItemsAreRenderedButNotShown) {
  StatusBar& bar = StatusBar::system();
  EXPECT_EQ(bar.mode(), StatusBar::Mode::Offscreen);
  EXPECT_EQ(bar.thickness(), 22);
  StatusItemRef item = bar.statusItem();
  EXPECT_EQ(item->length(), StatusItem::variableLength);
  // The two swatches lie side by side, 30 and 20 wide, which gives the variable length of 50
  // expected below.
  item->button()->addSubview(new Swatch(Rect::make(0, 0, 30, 22), Color::rgba(1, 0, 0)));
  item->button()->addSubview(new Swatch(Rect::make(30, 0, 20, 22), Color::rgba(0, 0, 1)));
  // A variable length follows the hosted views.
  EXPECT_EQ(item->effectiveLength(), 50);
  QCoreApplication::processEvents();
  const QImage& img = item->renderedImage();
  ASSERT_EQ(img.size(), QSize(50, 22));
  EXPECT_EQ(img.pixelColor(10, 11), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(40, 11), QColor(0, 0, 255));
  // A fixed length overrides the width of the views: they still end at x = 50, so x = 70 lies past
  // them and stays transparent.
  item->setLength(80);
  item->renderNow();
  EXPECT_EQ(item->renderedImage().size(), QSize(80, 22));
  EXPECT_EQ(item->renderedImage().pixelColor(70, 11).alpha(), 0);
  EXPECT_FALSE(item->screenRect());
  bar.removeStatusItem(item);
  EXPECT_TRUE(bar.items().empty());
}

// Nothing changed, nothing handed on: the same picture stays; a change of
// the appearance renders again though no view changed.
TEST_F(StatusBarTest, APictureIsMadeAgainOnlyWhenItChanged) {
  StatusBar& bar = StatusBar::system();
  StatusItemRef item = bar.statusItem();
  item->button()->addSubview(new AppearanceSwatch(Rect::make(0, 0, 20, 22)));
  QCoreApplication::processEvents();
  // QImage gives new contents a new cache key, so an equal key proves that the picture was kept,
  // not merely redrawn with the same pixels.
  const qint64 first = item->renderedImage().cacheKey();
  EXPECT_EQ(item->renderedImage().pixelColor(10, 11), QColor(0, 0, 0));
  item->renderNow();
  EXPECT_EQ(item->renderedImage().cacheKey(), first);

  setApplicationAppearance(AppearanceName::dark);
  QCoreApplication::processEvents();
  EXPECT_NE(item->renderedImage().cacheKey(), first);
  EXPECT_EQ(item->renderedImage().pixelColor(10, 11), QColor(255, 255, 255));
  setApplicationAppearance(AppearanceName::light);
  bar.removeStatusItem(item);
}

TEST_F(StatusBarTest, ImageAndTitleSetTheLengthAndVisibilityIsReported) {
  StatusItemRef item = StatusBar::system().statusItem();
  std::vector<bool> seen;
  // The observer writes to a local vector by reference. After its removal the last
  // setVisible(false) must leave no entry, so only the first two changes are expected.
  int id = item->addVisibilityObserver([&](bool v) { seen.push_back(v); });
  item->setVisible(false);
  item->setVisible(true);
  item->removeVisibilityObserver(id);
  item->setVisible(false);
  EXPECT_THAT(seen, testing::ElementsAre(false, true));
  item->button()->setTitle("Net");
  double titleOnly = item->effectiveLength();
  EXPECT_GT(titleOnly, 10);
  auto image = std::make_shared<Image>("dot", "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'/>",
                                       Image::Encoding::Svg, 16, 16, true);
  item->button()->setImage(image);
  // The 16 wide image adds its width and 4 more to the title: a title length of 24 would give 44.
  // The tolerance of 1 allows for rounding.
  EXPECT_NEAR(item->effectiveLength(), std::ceil(titleOnly + 16 + 4), 1);
  item->setLength(StatusItem::squareLength);
  // A square item is as wide as the bar is thick, whatever image and title it holds.
  EXPECT_EQ(item->effectiveLength(), 22);
  StatusBar::system().removeStatusItem(item);
}

TEST_F(StatusBarTest, ClickRunsTheActionWithoutAMenu) {
  StatusItemRef item = StatusBar::system().statusItem(40);
  int clicks = 0;
  item->button()->action = [&] { ++clicks; };
  item->click({0, 0});
  EXPECT_EQ(clicks, 1);
  auto menu = std::make_shared<Menu>();
  menu->addItem("Quit", [](MenuItem&) {});
  // Once a menu is set, a click goes to it and the action stays silent, so the count remains 1.
  item->setMenu(menu);
  item->click({0, 0});
  EXPECT_EQ(clicks, 1);  // the menu opens instead
  EXPECT_TRUE(menu->isOpen());
  // The click left the menu open, so it is closed before its item goes.
  menu->cancelTracking();
  StatusBar::system().removeStatusItem(item);
}

}  // namespace
