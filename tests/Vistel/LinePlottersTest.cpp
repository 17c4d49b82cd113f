// The straight line, positive/negative and percentage plotters, on plain
// layers.

#include <functional>

#include "Vistel/Graphs/CurvedLinePlotter.h"
#include "Vistel/Graphs/PercentageBarPlotter.h"
#include "Vistel/Graphs/PositiveNegativePlotter.h"
#include "Vistel/Graphs/StraightLinePlotter.h"
#include "platform/ui/Appearance.h"
#include "tests/Vistel/GraphTestSupport.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace Vistel;
using graph_testing::CountingDelegate;
using graph_testing::PointNear;
using platform::Color;
using platform::Path;
using platform::Point;
using platform::Rect;
using testing::ElementsAre;

class LinePlottersTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::qtApplication();
    host_->setBounds(Rect::make(0, 0, 100, 100));
    // The expected points count y from the top down, so a larger value has a smaller y.
    host_->setGeometryFlipped(true);
  }
  // The line width of 4 enters almost all the expected coordinates. The data is set before a test
  // attaches a delegate, so this first change is not counted.
  std::shared_ptr<StraightLinePlotter> straight(Series values, bool fill = false) {
    auto p = std::make_shared<StraightLinePlotter>(Color::rgba(0, 0, 1), fill);
    p->lineWidth = 4;
    p->setData(std::move(values));
    return p;
  }
  // A drawing counts as shown only while its layer is a direct child of the host; a null layer
  // counts as not shown.
  bool onHost(const platform::LayerRef& layer) const { return layer && layer->superlayer() == host_.get(); }

  // Fixes the appearance for the test, so that system colours do not depend on the machine's
  // setting.
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
  platform::LayerRef host_ = platform::Layer::make();
};

// P is the host's height less the line width, and s is (100 - 2 x 4) / 3, about 30.67. The first
// point sits at x 0 and 1 below its value; later ones are shifted by 1 to the right and 2 down,
// and the last value goes to 104, a line width past the edge.
TEST_F(LinePlottersTest, AGapEndsOrMarksTheStraightLineAsItsModeSays) {
  // Host 100 x 100, line width 4, range 0..10: P = 96, s = 92 / 3.
  const double s = 92.0 / 3;
  auto y = [](double v) { return 96 - v / 10 * 96; };
  {
    auto p = straight({5, 7, std::nullopt, 9});
    p->setDrawNilMode(DrawNilMode::stop);
    p->draw(host_, 0, 10, 0);
    // y(5) = 48 and y(7) = 28.8, so the points are (0, 49) and about (31.67, 30.8). The 9 after
    // the gap is not drawn.
    EXPECT_THAT(p->calculatedPoints(),
                ElementsAre(PointNear(Point{0, y(5) + 1}, 1e-9), PointNear(Point{s + 1, y(7) + 2}, 1e-9)));
    EXPECT_TRUE(p->markerLayers().empty());
  }
  {
    auto p = straight({5, 7, std::nullopt, 9});
    p->setDrawNilMode(DrawNilMode::stopAndHighlightPreviousValue);
    p->draw(host_, 0, 10, 0);
    // Asserted because both entries are read below; the order matters, as the dot has to lie over
    // the wider ring.
    ASSERT_EQ(p->markerLayers().size(), 2u);  // the ring, then the dot
    const Rect ring = p->markerLayers()[0]->path().bounds();
    EXPECT_DOUBLE_EQ(ring.width(), 10);
    // Ring and dot mark the last value before the gap, so the centre is that of the point for 7,
    // shifts included.
    EXPECT_THAT((Point{ring.midX(), ring.midY()}), PointNear(Point{s + 1, y(7) + 2}, 1e-9));
    EXPECT_EQ(*p->markerLayers()[0]->fillColor(), Color::rgba(0, 0, 1).withAlpha(0.25));
    EXPECT_DOUBLE_EQ(p->markerLayers()[1]->path().bounds().width(), 6);
    EXPECT_EQ(*p->markerLayers()[1]->fillColor(), Color::rgba(0, 0, 1));
  }
  {
    // drawMinValue: the gap lies at the minimum; a NaN too, and neither stops.
    auto p = straight({5, std::nullopt, NAN, 9});
    p->draw(host_, 0, 10, 0);
    // The minimum 0 lies at y(0) = 96, and the shift of 2 for later points makes it 98. Neither
    // the missing value nor the NaN breaks the line.
    EXPECT_THAT(p->calculatedPoints(),
                ElementsAre(PointNear(Point{0, y(5) + 1}, 1e-9), PointNear(Point{s + 1, 98}, 1e-9),
                            PointNear(Point{2 * s + 1, 98}, 1e-9), PointNear(Point{104, y(9) + 2}, 1e-9)));
  }
  {
    // A first value that is absent draws nothing under stop.
    auto p = straight({std::nullopt, 7, 9});
    p->setDrawNilMode(DrawNilMode::stop);
    p->draw(host_, 0, 10, 0);
    EXPECT_TRUE(p->calculatedPoints().empty());
    // With no point before the gap there is nothing to stroke, so the gradient layer is not put on
    // the host at all.
    EXPECT_FALSE(onHost(p->strokeLayer()->gradientLayer()));
  }
}

// The area repeats the line's points and then closes along the bottom, one line width beyond both
// sides of the host: 104 and -4.
TEST_F(LinePlottersTest, TheStraightAreaEndsWhereTheLineStopsAndPointsCloseWithTheLine) {
  auto p = straight({5, 7, std::nullopt, 9}, true);
  p->setDrawNilMode(DrawNilMode::stop);
  p->draw(host_, 0, 10, 0);
  const Path& area = *p->fillLayer()->path();
  // From the last drawn point straight down to the right of the baseline.
  const auto ends = graph_testing::endPoints(area);
  // Two drawn points plus the two closing corners; the value 9 behind the gap adds none.
  ASSERT_EQ(ends.size(), 4u);
  EXPECT_EQ(ends[2], (Point{104, 100}));
  EXPECT_EQ(ends[3], (Point{-4, 100}));
  EXPECT_EQ(p->calculatedPoints().size(), 2u);  // the area pass records nothing

  // Explicit points: a polyline at their own x, closed down with the line's gradient.
  auto q = straight({}, true);
  // Points take the place of the data, which is empty here. A NaN y falls to the minimum at 96,
  // and a NaN x lands at 96, one line width in from the right edge.
  q->setPoints({{25, 5}, {50, NAN}, {NAN, 10}});
  // With 100 units across a host of 100 points, an x of 25 lands on 25 and needs no conversion in
  // the expected values.
  q->maxX = 100;
  q->draw(host_, 0, 10, 0);
  EXPECT_THAT(q->calculatedPoints(), ElementsAre(Point{25, 48}, Point{50, 96}, Point{96, 0}));
  EXPECT_THAT(graph_testing::endPoints(*q->strokeLayer()->path()),
              ElementsAre(Point{25, 48}, Point{50, 96}, Point{96, 0}, Point{104, 100}, Point{-4, 100}));
  EXPECT_EQ(q->strokeLayer()->fillColor(), Color::system("blackColor"));
  // The line's own layer carries the filled shape here, so the separate fill layer stays off the
  // host.
  EXPECT_FALSE(onHost(q->fillLayer()->gradientLayer()));
}

TEST_F(LinePlottersTest, ModeAndPointChangesAskForARedrawAndAnAbsentLayerKeepsTheDrawing) {
  auto p = straight({1, 2});
  auto counter = std::make_shared<CountingDelegate>();
  p->setDelegate(counter);
  p->setDrawNilMode(DrawNilMode::stop);
  p->setPoints({});
  p->setData({3, 4});
  // The mode and the points ask for one redraw each, while new data is reported as a change and
  // not as a redraw.
  EXPECT_EQ(counter->redraws, 2);
  EXPECT_EQ(counter->changes, 1);
  p->draw(host_, 0, 10, 0);
  // A null layer returns without touching the earlier drawing; only remove() takes it off the
  // host, and it also clears the delegate and the data.
  p->draw(nullptr, 0, 10, 0);
  EXPECT_TRUE(onHost(p->strokeLayer()->gradientLayer()));
  p->remove();
  EXPECT_FALSE(onHost(p->strokeLayer()->gradientLayer()));
  EXPECT_FALSE(p->delegate());
  EXPECT_TRUE(p->data().empty());
}

// The last value decides, by its sign and not by the trend: {1, 0} falls but ends on zero and so
// gets the neutral black. A series ending in a gap or NaN is neutral too.
TEST_F(LinePlottersTest, ThePositiveNegativeLineTakesTheColourOfWhereItEnded) {
  struct Case {
    Series values;
    Color colour;
  };
  const Color up = Color::rgba(0, 1, 0), down = Color::rgba(1, 0, 0);
  const Case cases[] = {
      {{1, 2, 3}, up},
      {{3, 2, -1}, down},
      {{1, 0}, Color::system("blackColor")},
      {{1, std::nullopt}, Color::system("blackColor")},
      {{1, NAN}, Color::system("blackColor")},
  };
  for (const Case& c : cases) {
    PositiveNegativePlotter p(up, down);
    p.setData(c.values);
    p.draw(host_, 0, 10, 0);
    // The gradient gets the same colour twice, which paints the line in one flat colour.
    EXPECT_EQ(p.strokeLayer()->colors(), (std::vector<Color>{c.colour, c.colour}));
    // All the cases share one host, so each plotter takes its layers off before the next one
    // draws.
    p.remove();
  }
}

// One plotter is drawn again and again with changed settings, so each part also shows that a draw
// replaces the points and layers of the one before.
TEST_F(LinePlottersTest, ThePositiveNegativeGeometryKeepsItsLineWidthAndBaseline) {
  PositiveNegativePlotter p(Color::rgba(0, 1, 0), Color::rgba(1, 0, 0));
  p.lineWidth = 4;
  p.initial = 5;
  p.setData({0, 10, 0, 10});
  p.draw(host_, 0, 10, 0);
  // B = 96: 0 at 97 first and 98 later; 10 at 1 first and 2 later.
  const double step = 92.0 / 3;
  EXPECT_THAT(p.calculatedPoints(), ElementsAre(PointNear(Point{0, 97}, 1e-9), PointNear(Point{step + 1, 2}, 1e-9),
                                                PointNear(Point{2 * step + 1, 98}, 1e-9), Point{104, 2}));
  // The baseline runs across the whole host at the height of the initial value: 5 lies at 96 - 48
  // = 48, plus 1.
  EXPECT_THAT(graph_testing::endPoints(*p.initialLayer()->path()), ElementsAre(Point{0, 49}, Point{100, 49}));
  EXPECT_EQ(p.initialLayer()->lineDashPattern(), (std::vector<double>{3, 3}));
  // The line lies above the baseline.
  const auto& layers = host_->sublayers();
  // Gives a layer's position among the host's sublayers; a later one is drawn over an earlier one.
  auto at = [&](const platform::Layer* l) {
    return std::find_if(layers.begin(), layers.end(), [&](auto& x) { return x.get() == l; }) - layers.begin();
  };
  EXPECT_LT(at(p.initialLayer()->gradientLayer().get()), at(p.strokeLayer()->gradientLayer().get()));

  // Four values on a 100-point host with line width 2: x at 0, 33, 65 and 102.
  p.lineWidth = 2;
  p.draw(host_, 0, 10, 0);
  std::vector<double> xs;
  for (const Point& q : p.calculatedPoints()) xs.push_back(q.x);
  // The step is now (100 - 2 x 2) / 3 = 32: the inner points are at 32 + 1 and 64 + 1, and the
  // last one at 100 + 2.
  EXPECT_THAT(xs, ElementsAre(0, 33, 65, 102));

  // A gap under stop ends the line; a single value draws only the baseline.
  p.setData({1, 2, std::nullopt, 4});
  p.setDrawNilMode(DrawNilMode::stop);
  p.draw(host_, 0, 10, 0);
  EXPECT_EQ(p.calculatedPoints().size(), 2u);
  p.setData({4});
  p.draw(host_, 0, 10, 0);
  EXPECT_TRUE(p.calculatedPoints().empty());
  EXPECT_FALSE(onHost(p.strokeLayer()->gradientLayer()));
  // The baseline needs only the initial value, so it remains when a single value is too few for a
  // line.
  EXPECT_TRUE(onHost(p.initialLayer()->gradientLayer()));
  // No range: nothing, and the previous drawing is gone.
  p.draw(host_, 0, 0, 0);
  EXPECT_FALSE(onHost(p.initialLayer()->gradientLayer()));

  // Thinning: 60 values on 100 points with distance 5 keep every third.
  p.setDrawNilMode(DrawNilMode::drawMinValue);
  Series sixty;
  // The values repeat 0 to 9, so the second kept one, at index 3, is 3.0 and can be told from its
  // neighbours.
  for (int i = 0; i < 60; ++i) sixty.push_back(double(i % 10));
  p.setData(sixty);
  p.truncateData = true;
  p.draw(host_, 0, 10, 0);
  // 100 points at a distance of 5 have room for 20 values, and 60 / 20 gives every third.
  ASSERT_EQ(p.calculatedPoints().size(), 20u);
  EXPECT_DOUBLE_EQ(p.calculatedPoints()[1].y, p.yPosition(3.0, 0, 10, 100, 0) + 1);
}

// A plotter whose data changes after every read, as when another thread sets
// it while a draw runs: the first read answers 60 values of 1, every later
// read 60 values of 9.
template <class Plotter>
class ChangingData : public Plotter {
 public:
  using Plotter::Plotter;
  // The counter is read before it is raised, so only the very first call answers with ones. A
  // stray read before the draw would use that answer up.
  Series data() const override { return Series(60, reads_++ == 0 ? 1.0 : 9.0); }

 private:
  // Mutable because data() is const but has to count its calls.
  mutable int reads_ = 0;
};

TEST_F(LinePlottersTest, ThinningWorksOnTheDrawsSnapshotOfTheData) {
  // 60 values on 100 points with distance 5 keep every third: 20 values, all
  // from the snapshot the draw took first.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<IDataPlotter>()> make;
    // The thinned values are read from the concrete plotter, so each case brings its own cast to
    // the type that its make function created.
    std::function<Series(IDataPlotter&)> drawn;
  };
  auto line = [](LinePlotterBase& p) {
    p.truncateData = true;
    p.lineWidth = 2;
  };
  const Case cases[] = {
      {"curved",
       [&] {
         auto p = std::make_shared<ChangingData<CurvedLinePlotter>>(std::vector<Color>{Color::rgba(1, 0, 0)});
         line(*p);
         return p;
       },
       [](IDataPlotter& p) { return static_cast<CurvedLinePlotter&>(p).drawnData(); }},
      {"straight",
       [&] {
         auto p = std::make_shared<ChangingData<StraightLinePlotter>>(Color::rgba(0, 0, 1), false);
         line(*p);
         return p;
       },
       [](IDataPlotter& p) { return static_cast<StraightLinePlotter&>(p).drawnData(); }},
      {"positive/negative",
       [] {
         auto p = std::make_shared<ChangingData<PositiveNegativePlotter>>(Color::rgba(0, 1, 0), Color::rgba(1, 0, 0));
         p->truncateData = true;
         return p;
       },
       [](IDataPlotter& p) { return static_cast<PositiveNegativePlotter&>(p).drawnData(); }},
  };
  for (const Case& c : cases) {
    auto p = c.make();
    // Nothing has read the data up to here, so the draw's first read is the one that gets the
    // ones.
    p->draw(host_, 0, 10, 0);
    const Series drawn = c.drawn(*p);
    // Any nine in the result would mean that the thinning had read the data again instead of using
    // the draw's snapshot.
    EXPECT_EQ(drawn, Series(20, 1.0)) << c.name;
  }
}

// The band starts at start x 400 and is (end - start) x 400 wide, so 0.25 to 0.5 gives 100 from
// 100. A share of 0.001 still makes 0.4 points and is drawn, while 0.0005 makes 0.2 and is not.
TEST_F(LinePlottersTest, ThePercentageBandCoversItsShareOfTheWidthOrNothing) {
  host_->setBounds(Rect::make(0, 0, 400, 100));
  PercentageBarPlotter p(Color::rgba(0, 0, 1));
  p.lineWidth = 2;
  struct Case {
    double start;
    double end;
    std::optional<Rect> band;
  };
  // Huge finite ends are held to -400 and 800, which gives the width of 1200, but a NaN or
  // infinite end draws nothing. Empty cases follow drawn ones, so they also show that the old band
  // is taken away.
  const Case cases[] = {
      {0.25, 0.5, Rect::make(100, 1, 100, 100)},
      {0, 1, Rect::make(0, 1, 400, 100)},
      {0, 0.001, Rect::make(0, 1, 0.4, 100)},
      {0, 0.0005, std::nullopt},
      {0.5, 0.25, std::nullopt},
      {0, 0, std::nullopt},
      {NAN, 1, std::nullopt},
      {-INFINITY, 1, std::nullopt},
      {-1e300, 1e300, Rect::make(-400, 1, 1200, 100)},  // held a width beyond either edge
  };
  for (const Case& c : cases) {
    p.start = c.start;
    p.end = c.end;
    p.draw(host_, 0, 1, 50);  // range and offset change nothing
    ASSERT_EQ(onHost(p.barLayer()), bool(c.band)) << c.start << ".." << c.end;
    if (!c.band) continue;
    EXPECT_EQ(p.barLayer()->path().bounds(), *c.band);
    EXPECT_EQ(*p.barLayer()->fillColor(), Color::rgba(0, 0, 1).withAlpha(0.75));
  }
  auto counter = std::make_shared<CountingDelegate>();
  p.setDelegate(counter);
  p.setData({1, 2, 3});
  // The band depends on start and end alone, so the values are not kept, yet the delegate is still
  // told of a change.
  EXPECT_TRUE(p.data().empty());
  EXPECT_EQ(counter->changes, 1);
}

}  // namespace
