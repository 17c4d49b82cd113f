// The library's plotters and axes in a graph view, drawn into pictures under
// the offscreen platform (y grows downward in the picture as in the graph).

#include <QImage>

#include "Vistel/Graphs/BarPlotter.h"
#include "Vistel/Graphs/GraphView.h"
#include "Vistel/Graphs/PercentageBarPlotter.h"
#include "Vistel/Graphs/PointAndValueAxes.h"
#include "Vistel/Graphs/PositiveNegativePlotter.h"
#include "Vistel/Graphs/StraightLinePlotter.h"
#include "Vistel/Graphs/TextAxis.h"
#include "Vistel/Graphs/TimeAxis.h"
#include "platform/core/Calendar.h"
#include "platform/core/Locale.h"
#include "platform/ui/Appearance.h"
#include "tests/Vistel/GraphScenes.h"
#include "tests/Vistel/GraphTestSupport.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Vistel;
using platform::Color;
using platform::Rect;

class PlotterPixelsTest : public testing::Test {
 protected:
  // A 600 x 200 graph with its range fixed at 0..100.
  std::unique_ptr<GraphView> graph() { return graph_scenes::fixedRangeGraph(Rect::make(0, 0, 600, 200)); }
  void feed(IDataPlotter& plotter, Series values) {
    plotter.setData(std::move(values));
    time_.loop().runPending();
  }
  static bool inked(const QColor& c) { return c.alpha() > 40; }
  static bool blue(const QColor& c) { return c.blue() > 200 && c.red() < 120 && c.alpha() > 150; }

  QApplication& app_ = testing_support::qtApplication();
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
  testing_support::VirtualTimeEnvironment time_;
  platform::ScopedLocale locale_{"en_US"};
  platform::ScopedTimeZone zone_{"UTC"};
};

TEST_F(PlotterPixelsTest, BarsStandOverACentredTextAxisWithTheSelectedLabelLightOnDark) {
  auto g = graph();
  auto axis = graph_scenes::dayAxis();
  g->setAxisX(axis);
  auto bars = std::make_shared<BarPlotter>(Color::rgba(0, 0, 1));
  g->addPlotter(bars);
  feed(*bars, graph_scenes::dayValues());
  g->renderToImage(1);  // laid out and drawn
  axis->setSelectedIndex(12);
  time_.advance(0.5);  // the selection's animation has ended
  const QImage img = g->renderToImage(1);
  ASSERT_EQ(img.size(), QSize(600, 200));

  const double slot = 600.0 / 31, baseline = 200 - 36;
  auto centre = [&](int i) { return int((i + 0.5) * slot); };
  for (int i : {0, 12, 29}) {
    const double height = (10 + 3 * i) / 100.0 * baseline;
    EXPECT_TRUE(blue(img.pixelColor(centre(i), int(baseline - height / 2)))) << i;
    EXPECT_FALSE(inked(img.pixelColor(centre(i), int(baseline - height - 3)))) << i;  // above the bar
  }
  EXPECT_FALSE(inked(img.pixelColor(centre(5), int(baseline - 5))));  // 0: no bar
  EXPECT_TRUE(blue(img.pixelColor(centre(9), int(baseline - 1))));    // missing: the flat bar
  EXPECT_FALSE(inked(img.pixelColor(centre(9), int(baseline - 4))));

  // Every label's centre lies on its fill.
  for (std::size_t i = 0; i < 31; ++i) {
    const Rect text = axis->label(i)->text->frame(), fill = axis->label(i)->fill->path().bounds();
    EXPECT_GT(text.midX(), fill.minX()) << i;
    EXPECT_LT(text.midX(), fill.maxX()) << i;
  }
  // The selected fill is dark with light text on it; its neighbours are pale.
  const Rect selected = axis->label(12)->fill->path().bounds();
  int dark = 0, light = 0;
  for (int y = int(selected.minY()) + 1; y < int(selected.maxY()) - 1; ++y) {
    for (int x = int(selected.minX()) + 1; x < int(selected.maxX()) - 1; ++x) {
      const QColor c = img.pixelColor(x, y);
      dark += c.alpha() > 200 && c.lightness() < 60;
      light += c.alpha() > 200 && c.lightness() > 180;
    }
  }
  EXPECT_GT(dark, int(selected.width() * selected.height() / 2));
  EXPECT_GT(light, 5);
  const QColor neighbour = img.pixelColor(int(axis->label(13)->fill->path().bounds().minX()) + 2, 198);
  EXPECT_LT(neighbour.alpha(), 60);
}

TEST_F(PlotterPixelsTest, BarsGrowFromFlatToFullOverTheirAnimation) {
  auto g = graph();
  auto bars = std::make_shared<BarPlotter>(Color::rgba(0, 0, 1));
  bars->animationDuration = 1.0;
  bars->timingFunction = platform::TimingFunction::Kind::Linear;
  g->addPlotter(bars);
  feed(*bars, {100, 100, 100, 100});
  g->renderToImage(1);  // laid out and drawn: flat bars
  g->animate();
  // Bar 1 spans x = 165 .. 285 and rises to the top of the plot (y = 0).
  auto column = [&](const QImage& img) {
    int top = 200;
    for (int y = 199; y >= 0; --y) {
      if (blue(img.pixelColor(225, y))) top = y;
    }
    return top;
  };
  EXPECT_GE(column(g->renderToImage(1)), 198);  // one point high
  time_.advance(0.5);
  EXPECT_NEAR(column(g->renderToImage(1)), 100, 2);
  time_.advance(0.5);
  EXPECT_LE(column(g->renderToImage(1)), 1);
  time_.advance(10);
  EXPECT_LE(column(g->renderToImage(1)), 1);  // it stays grown
}

TEST_F(PlotterPixelsTest, LinesABaselineAndABandOverAPointAxis) {
  auto g = graph();
  const auto lines = graph_scenes::addLines(*g);
  feed(*lines.line, {80, 80, 80});
  feed(*lines.trend, {20, 30, 40});  // ends below 50: the negative colour
  const QImage img = g->renderToImage(1);

  // P = 200 - 24 - 2 = 174: 80 lies at 34.8 + 1, 40 at 104.4 + 1.
  const QColor red = img.pixelColor(100, 35);
  EXPECT_GT(red.red(), 200);
  EXPECT_LT(red.green(), 60);
  const QColor orange = img.pixelColor(598, 105);
  EXPECT_GT(orange.red(), 200);
  EXPECT_GT(orange.green(), 80);
  EXPECT_LT(orange.blue(), 60);
  // The dashed baseline at 50 (y = 87 + 1) shows here and there in the
  // faint separator grey.
  int dashes = 0;
  for (int x = 0; x < 290; ++x) dashes += img.pixelColor(x, 88).alpha() > 10;
  EXPECT_GT(dashes, 50);
  EXPECT_LT(dashes, 240);
  // The band over half to seven tenths, translucent green, down the plot.
  const QColor green = img.pixelColor(400, 150);
  EXPECT_GT(green.green(), 100);
  EXPECT_GT(green.alpha(), 150);
  EXPECT_FALSE(inked(img.pixelColor(250, 150)));
  // Ticks at 25 and 75 percent hang from the top of the axis band (one
  // point wide on a whole point: half in each of two pixel columns).
  auto tick = [&](int x) { return std::max(img.pixelColor(x - 1, 177).alpha(), img.pixelColor(x, 177).alpha()); };
  EXPECT_GT(tick(149), 20);
  EXPECT_GT(tick(449), 20);
  EXPECT_EQ(tick(250), 0);
}

TEST_F(PlotterPixelsTest, TimeAxisTicksSitOnTheBarsLeftEdges) {
  auto g = graph();
  auto axis = std::make_shared<TimeAxis>();
  axis->tickColor = Color::rgba(0, 0, 0);
  platform::Calendar calendar(platform::Calendar::Kind::gregorian, "UTC");
  for (int i = 0; i < 12; ++i)
    axis->timestamps.push_back(*calendar.adding(platform::CalendarField::month, i, 1672531200));
  g->setAxisX(axis);
  auto bars = std::make_shared<BarPlotter>(Color::rgba(0, 0, 1));
  g->addPlotter(bars);
  feed(*bars, Series(12, 100.0));
  const QImage img = g->renderToImage(1);
  for (int i = 0; i < 12; ++i) {
    // The bar's first blue column and the tick's column meet.
    int barLeft = -1, tick = -1;
    for (int x = 50 * i; x < 50 * i + 25 && barLeft < 0; ++x) {
      if (blue(img.pixelColor(x, 100))) barLeft = x;
    }
    for (int x = 50 * i; x < 50 * i + 25 && tick < 0; ++x) {
      if (img.pixelColor(x, 177).alpha() > 100) tick = x;
    }
    EXPECT_NEAR(tick, barLeft, 1) << i;
    // Its month's name starts there too.
    const Rect label = axis->layers()[std::size_t(i) + 1]->frame();
    EXPECT_NEAR(label.minX(), barLeft, 1) << i;
  }
}

}  // namespace
