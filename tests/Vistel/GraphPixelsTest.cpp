// Graphs drawn into pictures under the offscreen platform.

#include <QImage>

#include "Vistel/Graphs/CurvedLinePlotter.h"
#include "Vistel/Graphs/DoubleBarGraph.h"
#include "Vistel/Graphs/GraphView.h"
#include "platform/ui/Appearance.h"
#include "tests/Vistel/GraphTestSupport.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Vistel;
using platform::Color;
using platform::Rect;

class GraphPixelsTest : public testing::Test {
 protected:
  QApplication& app_ = testing_support::qtApplication();
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
  testing_support::VirtualTimeEnvironment time_;
};

// A plotter set up as the application's pages set theirs: one colour twice,
// a translucent area, a two-pixel line.
std::shared_ptr<CurvedLinePlotter> pagePlotter(const Color& c) {
  auto p = std::make_shared<CurvedLinePlotter>(std::vector<Color>{c, c}, true);
  p->fillColors = {c.withAlpha(0.2), c.withAlpha(0.1)};
  p->lineWidth = 2;
  return p;
}

TEST_F(GraphPixelsTest, TwoCurvesDrawTheirLinesOverTranslucentAreasAndTheMaximumLabel) {
  GraphView g(Rect::make(0, 0, 300, 120));
  g.gridOptions().drawTopLine = false;
  g.gridOptions().drawBottomLine = false;
  g.gridOptions().horizontalSegments = 0;
  g.gridOptions().verticalSegments = 0;
  g.fontOptions().showMinValue = false;
  g.fontOptions().showHalfValue = false;
  g.fontOptions().font = platform::Font::system(10);
  g.setScaleMode(ScaleMode::kilobytes);
  g.setAutoGraphMode(AutoGraphMode::byteSpeed);
  g.addPlotter(pagePlotter(Color::rgba(1, 0, 0)));
  g.addPlotter(pagePlotter(Color::rgba(0, 0, 1)));
  g.firstPlotter()->setData(Series(60, 1536.0));
  g.secondPlotter()->setData(Series(60, 512.0));
  g.setMaxValue(2048);
  g.redraw();
  time_.loop().runPending();
  QImage img = g.renderToImage(1);
  ASSERT_EQ(img.size(), QSize(300, 120));

  // Plot height 118 above the line width: 1536 of 2048 sits at y = 118 / 4 + 1,
  // 512 at y = 118 x 3 / 4 + 1.
  const QColor red = img.pixelColor(100, 30);
  EXPECT_GT(red.red(), 200);
  EXPECT_LT(red.blue(), 60);
  const QColor blue = img.pixelColor(100, 89);
  EXPECT_GT(blue.blue(), 200);
  EXPECT_LT(blue.red(), 60);
  EXPECT_EQ(img.pixelColor(100, 15).alpha(), 0);  // above both curves: nothing
  // Below the red line its area; below both, the two areas over each other.
  const QColor area = img.pixelColor(100, 60);
  EXPECT_GT(area.alpha(), 20);
  EXPECT_LT(area.alpha(), 70);
  EXPECT_GT(area.red(), area.blue());
  EXPECT_GT(img.pixelColor(100, 110).alpha(), area.alpha());
  // "2 KB/s" at the top right, right-aligned in 128 points left of 4.
  int ink = 0;
  for (int y = 4; y < 14; ++y) {
    for (int x = 168; x < 296; ++x) ink += img.pixelColor(x, y).lightness() < 100 && img.pixelColor(x, y).alpha() > 128;
  }
  EXPECT_GT(ink, 10);
}

TEST_F(GraphPixelsTest, DoubleBarsStandOnTheFrameWithTheHoveredColumnBehindThem) {
  DoubleBarGraph g(Rect::make(0, 0, 600, 216));
  g.setData(std::vector<DoubleBarGraph::Item>(7, {1000, 500}));
  platform::MouseEvent e;
  e.location = {70, 100};
  g.mouseMoved(e);
  QImage img = g.renderToImage(1);
  ASSERT_EQ(img.size(), QSize(600, 216));
  auto at = [&](double x, double y) { return img.pixelColor(int(x), int(216 - y)); };  // y up
  const auto c = g.barColumn(3);
  const QColor left = at(c.leftBarLeft + 10, 40);
  EXPECT_EQ(left.green(), 255);
  EXPECT_EQ(left.red(), 0);
  EXPECT_NEAR(left.alpha(), 128, 3);
  const QColor right = at(c.rightBarLeft + 10, 40);
  EXPECT_EQ(right.red(), 255);
  EXPECT_EQ(right.green(), 0);
  EXPECT_EQ(at(c.leftBarLeft + 10, 150).alpha(), 0);  // above the bars: clear
  // Column 0 is hovered: its band shows above its bars.
  const QColor band = at(80, 150);
  EXPECT_EQ(band, QColor(244, 245, 245));
  EXPECT_EQ(at(c.pairCentre, 150).alpha(), 0);
}

}  // namespace
