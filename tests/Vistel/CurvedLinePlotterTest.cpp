/*
 * Checks the geometry, colours and layer order that a curved line plotter produces, by drawing
 * into an offscreen host layer and reading back the paths left there. A test builds a plotter
 * through the fixture, sets its public fields, calls draw with a host, a value range and a bottom
 * offset, then inspects the stroke, fill and marker layers. Expected coordinates are worked out by
 * hand from the 200 by 100 host and a line width of 2, so changing either shifts most of the
 * numbers. The last test exercises the gradient layer on its own, without a plotter.
 */
#include "Vistel/Graphs/CurvedLinePlotter.h"

#include "Vistel/Graphs/GradientLayer.h"
#include "Vistel/Look/Colors.h"
#include "Vistel/Look/Constants.h"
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

// Holds the host layer that the plotters draw into. Each test gets a fresh fixture, so layers left
// in the host by one test never reach the next.
class CurvedLinePlotterTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::qtApplication();
    // The x spacing expected below comes from this width: four values are (200 - 4) / 3 apart. A
    // test that needs another width sets the bounds again before it draws.
    host_->setBounds(Rect::make(0, 0, 200, 100));
    // Expected heights count downwards, with y 0 at the top edge, so larger values have smaller y.
    host_->setGeometryFlipped(true);
  }

  // A plotter with round numbers: line width 2.
  std::shared_ptr<CurvedLinePlotter> plotter(Series values, bool fill = false) {
    // Red comes first and blue last, two colours that share no channel, so a marker's height can
    // be told from its red and blue parts alone.
    auto p = std::make_shared<CurvedLinePlotter>(std::vector<Color>{Color::rgba(1, 0, 0), Color::rgba(0, 0, 1)}, fill);
    // Set before any draw. Half of this width is the 1 that the tests add to a value's height, and
    // the full width is the 2 by which the paths run past the edges.
    p->lineWidth = 2;
    p->setData(std::move(values));
    return p;
  }
  // Position of a sublayer of the host (-1 when absent).
  long at(const platform::Layer* layer) const {
    // A layer's index is its paint order, since later sublayers are painted over earlier ones.
    // Comparing two indices therefore tells which layer covers the other.
    const auto& all = host_->sublayers();
    auto it = std::find_if(all.begin(), all.end(), [&](auto& l) { return l.get() == layer; });
    return it == all.end() ? -1 : it - all.begin();
  }

  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
  platform::LayerRef host_ = platform::Layer::make();
};

// The height is 88 minus the value's share of the range times 88. For 75 in 50 to 100 the share is
// 0.5, giving 44; for 200 in 0 to 100 it is 2, giving 88 - 176 = -88, so finite values above the
// maximum are not cut off at the top edge. A missing value takes the minimum's height, while NaN
// lands 2 higher, at 86.
TEST_F(CurvedLinePlotterTest, ValuesMapFromTheMinimumAboveTheBaselineToTheTopEdge) {
  auto p = plotter({});
  const platform::Size size{200, 100};
  struct Case {
    std::optional<double> value;
    double min;
    double max;
    double y;
  };
  // Height 100, bottom offset 10, line width 2: the minimum lies at 88.
  const Case cases[] = {
      {std::nullopt, 0, 100, 88},
      {NAN, 0, 100, 86},
      {0, 0, 100, 88},
      {100, 0, 100, 0},
      {50, 0, 100, 44},
      {75, 50, 100, 44},
      {200, 0, 100, -88},
      {5, 5, 5, 88},                  // a flat range: the minimum's height, not a division by zero
      {INFINITY, 0, 100, 88 - 88e6},  // held within a million heights
      {-INFINITY, 0, 100, 88 + 88e6},
      {1, -INFINITY, 100, 88},
  };
  for (const Case& c : cases) {
    const double y = p->yPosition(c.value, c.min, c.max, size, 10);
    // A missing value is printed as -1 in the failure message.
    EXPECT_DOUBLE_EQ(y, c.y) << (c.value ? *c.value : -1) << " in " << c.min << ".." << c.max;
  }
}

// A step is two curves that meet halfway between its points. Each half has one quadratic control,
// at a quarter or three quarters of the way across and level with the nearer end point, which
// makes the line horizontal at both ends.
TEST_F(CurvedLinePlotterTest, ASmoothStepLeavesAndReachesItsPointsHorizontally) {
  Path path;
  path.moveTo({0, 80});
  appendSmoothStep(path, {0, 80}, {100, 20});
  // One move and two cubic curves.
  ASSERT_EQ(path.elementCount(), 3);
  // Midpoint (50, 50); quadratic controls (25, 80) and (75, 20), raised to cubics.
  const auto& first = path.element(1);
  // Raising a quadratic to a cubic puts each control two thirds of the way from an end point to
  // the quadratic control: x is 0 + 2/3 x 25 = 50/3, and y stays 80 because both are at that
  // height. The second control starts from (50, 50), so its y is 50 + 2/3 x 30 = 70.
  EXPECT_THAT(first.points[0], PointNear(Point{50.0 / 3, 80}, 1e-9));
  EXPECT_THAT(first.points[1], PointNear(Point{50 - 50.0 / 3, 70}, 1e-9));
  EXPECT_THAT(first.points[2], PointNear(Point{50, 50}, 1e-9));
  const auto& second = path.element(2);
  EXPECT_THAT(second.points[0], PointNear(Point{50 + 50.0 / 3, 30}, 1e-9));
  EXPECT_THAT(second.points[1], PointNear(Point{100 - 50.0 / 3, 20}, 1e-9));
  EXPECT_THAT(second.points[2], PointNear(Point{100, 20}, 1e-9));

  // The cubic starts from the path's current point, not from the step's start.
  Path shifted;
  // The path stands one unit below the step's start on purpose. The first control is then 81 + 2/3
  // x (80 - 81) = 81 - 2/3; a curve taken from the step's own start would give 80.
  shifted.moveTo({0, 81});
  appendSmoothStep(shifted, {0, 80}, {100, 80});
  EXPECT_THAT(shifted.element(1).points[0], PointNear(Point{50.0 / 3, 81 - 2.0 / 3}, 1e-9));
  // No control point above the top edge.
  Path high;
  high.moveTo({0, -10});
  appendSmoothStep(high, {0, -10}, {10, -10});
  // (The quadratic control (2.5, -10) is raised to (2.5, 0) first.)
  EXPECT_THAT(high.element(1).points[0], PointNear(Point{5.0 / 3, -10.0 / 3}, 1e-9));
  // From the midpoint (5, -10) towards the control (2.5, 0): x is 5 - 5/3 = 10/3 and y is -10 +
  // 20/3 = -10/3. Only the controls are held at the top edge, so the curve itself may still lie
  // above it.
  EXPECT_THAT(high.element(1).points[1], PointNear(Point{10.0 / 3, -10.0 / 3}, 1e-9));
}

// With two values the single step is stretched to x 202, the width plus the line width, and its
// midpoint is at 101.
TEST_F(CurvedLinePlotterTest, TwoValuesDrawOneStepAcrossTheWholeWidth) {
  auto p = plotter({0, 100}, true);
  p->lineJoinMarker = LineJoinMarker::circle;
  p->draw(host_, 0, 100, 10);
  ASSERT_TRUE(p->strokeLayer());
  const Path& line = *p->strokeLayer()->path();
  // Value 0 sits at 88 + 1, value 100 at 0 + 1; the line leaves past the right edge.
  EXPECT_THAT(graph_testing::endPoints(line), ElementsAre(Point{0, 89}, Point{101, 45}, Point{202, 1}));
  // A circle marker is asked for, but two values have no inner join to carry one.
  EXPECT_TRUE(p->markerLayers().empty());
  const Path& area = *p->fillLayer()->path();
  // The area follows the line, then drops to the baseline at 100 - 10 = 90 and runs back to x -2,
  // one line width outside the left edge. It starts at 90 rather than at the line's own 89.
  EXPECT_THAT(graph_testing::endPoints(area),
              ElementsAre(Point{0, 90}, Point{101, 45}, Point{202, 1}, Point{202, 90}, Point{-2, 90}));
  EXPECT_EQ(area.elements().back().type, Path::ElementType::ClosePath);
  // The line's gradient, then the translucent area on top.
  EXPECT_LT(at(p->strokeLayer()->gradientLayer().get()), at(p->fillLayer()->gradientLayer().get()));
  // The shape serves as a mask for the gradient, so what counts is that it is filled at all; the
  // visible colours are the gradient's. The stroke shape has no fill, otherwise the space under
  // the curve would show through as well.
  EXPECT_EQ(p->fillLayer()->fillColor(), Color::system("blackColor"));
  EXPECT_EQ(p->strokeLayer()->fillColor(), std::nullopt);
  EXPECT_EQ(p->strokeLayer()->lineWidth(), 2);
}

TEST_F(CurvedLinePlotterTest, ValuesAtTheMinimumDrawAFlatLineWithoutMarkers) {
  auto p = plotter({3, 3, 3, 3});
  p->lineJoinMarker = LineJoinMarker::circle;
  p->draw(host_, 3, 50, 10);
  for (const Point& q : graph_testing::endPoints(*p->strokeLayer()->path())) EXPECT_EQ(q.y, 89);  // 100 - 10 - 1
  // Three steps give seven end points: the start, then a midpoint and a join for each step. Joins
  // are 196 / 3 apart, so the first midpoint is at 196 / 6 and the second join at 392 / 3.
  EXPECT_THAT(graph_testing::endPoints(*p->strokeLayer()->path()),
              ElementsAre(Point{0, 89}, Point{196.0 / 6, 89}, Point{196.0 / 3, 89}, testing::_, Point{392.0 / 3, 89},
                          testing::_, testing::_));
  // Unlike the case with two values, there are inner joins here. They stay bare because their
  // values equal the minimum.
  EXPECT_TRUE(p->markerLayers().empty());
}

TEST_F(CurvedLinePlotterTest, MarkersSitAtTheInnerJoinsInTheLinesColour) {
  auto p = plotter({40, 60, 80, 20}, true);
  p->lineJoinMarker = LineJoinMarker::circle;
  p->lineJoinMarkerThickness = 3;
  p->draw(host_, 0, 100, 0);
  // Line pass: (0, y0), point 1, point 1 again, point 2; the fill pass the same.
  ASSERT_EQ(p->markerLayers().size(), 8u);
  // A marker's path begins with its centre, so the first point of its first element can be
  // compared with the join directly.
  auto centre = [](const platform::ShapeLayer& m) { return m.path().element(0).points[0]; };
  const double s = (200 - 4) / 3.0;
  // The plotter's height for a bottom offset of 0, plus half the line width. For 80 this is 98 -
  // 78.4 + 1 = 20.6, and for 40 it is 59.8.
  auto y = [](double v) { return 98 - v / 100 * 98 + 1; };
  EXPECT_THAT(centre(*p->markerLayers()[0]), PointNear(Point{0, y(40)}, 1e-9));
  EXPECT_THAT(centre(*p->markerLayers()[1]), PointNear(Point{s, y(60)}, 1e-9));
  EXPECT_THAT(centre(*p->markerLayers()[2]), PointNear(Point{s, y(60)}, 1e-9));
  EXPECT_THAT(centre(*p->markerLayers()[3]), PointNear(Point{2 * s, y(80)}, 1e-9));
  // The thickness acts as a radius: 3 gives a circle 6 wide.
  EXPECT_EQ(p->markerLayers()[3]->path().bounds().width(), 6);
  // The colour of the gradient (red at the top edge, blue at the bottom) at the point.
  const Color top = *p->markerLayers()[3]->fillColor();
  const Color low = *p->markerLayers()[0]->fillColor();
  EXPECT_GT(top.red, low.red);
  EXPECT_LT(top.blue, low.blue);
  EXPECT_NEAR(top.alpha, 1, 1e-9);
  // Layer order: line markers, line, fill markers, area.
  EXPECT_LT(at(p->markerLayers()[3].get()), at(p->strokeLayer()->gradientLayer().get()));
  EXPECT_LT(at(p->strokeLayer()->gradientLayer().get()), at(p->markerLayers()[4].get()));
  EXPECT_LT(at(p->markerLayers()[7].get()), at(p->fillLayer()->gradientLayer().get()));
}

// The width divided by the minimum distance is the number of values that fit, and the count
// divided by that, rounded down, is the stride. For 300 values on 400 with distance 5, 80 fit and
// 300 / 80 gives stride 3, so the last index drawn is 79 x 3 = 237.
TEST_F(CurvedLinePlotterTest, ThinningDrawsOneValuePerMinimumDistance) {
  // Values 0, 1, 2, ... on a host of the width: the line's joins lie at the
  // heights of the values kept.
  struct Case {
    std::size_t count;
    double width;
    double distance;
    bool truncate;
    std::size_t drawn;
    std::size_t every;
  };
  const Case cases[] = {
      {300, 400, 5, true, 80, 3},  // indices 0, 3, ..., 237
      {300, 400, 5, false, 300, 1}, {50, 400, 5, true, 50, 1},
      {81, 400, 5, true, 80, 1},    {10, 4, 5, true, 0, 1},  // narrower than the distance: nothing
      {10, 400, 0, true, 10, 1},                             // no distance to thin by: every value
      {10, 400, -1, true, 10, 1},   {0, 400, 5, true, 0, 1},
  };
  for (const Case& c : cases) {
    host_->setBounds(Rect::make(0, 0, c.width, 100));
    Series values;
    for (std::size_t i = 0; i < c.count; ++i) values.push_back(double(i));
    auto p = plotter(values);
    p->minimumDistance = c.distance;
    p->truncateData = c.truncate;
    // Going one past the count keeps the range above zero even for an empty series, so that a
    // missing line is due to the thinning and not to an unusable range.
    const double max = double(c.count) + 1;
    p->draw(host_, 0, max, 0);
    // Fewer than two values make no step. The stroke layer object still exists, but its gradient
    // was never attached to the host.
    if (c.drawn < 2) {
      EXPECT_EQ(p->strokeLayer()->gradientLayer()->superlayer(), nullptr) << c.count << " in " << c.width;
      continue;
    }
    const Path& path = *p->strokeLayer()->path();
    // One move, then two curves for each step: 80 values give 1 + 2 x 79 = 159 elements.
    ASSERT_EQ(path.elementCount(), int(1 + 2 * (c.drawn - 1))) << c.count << " in " << c.width;
    auto yOf = [&](std::size_t value) { return p->yPosition(double(value), 0, max, {c.width, 100}, 0) + 1; };
    EXPECT_DOUBLE_EQ(path.element(0).points[0].y, yOf(0));
    for (std::size_t j = 1; j < c.drawn; ++j) {
      // Element 2j is the second half of step j, and the last of its three points is the join
      // itself.
      EXPECT_DOUBLE_EQ(path.element(int(2 * j)).points[2].y, yOf(j * c.every)) << c.count << " join " << j;
    }
  }
}

TEST_F(CurvedLinePlotterTest, ExplicitPointsAreDrawnInsteadOfTheValues) {
  auto p = plotter({1, 2, 3}, true);
  p->setPoints({{50, 40}});
  p->maxX = 100;
  p->draw(host_, 0, 80, 0);
  // One point: flat across the whole width at its height (98 - 40 / 80 x 98).
  EXPECT_THAT(p->calculatedPoints(), ElementsAre(Point{100, 49}));
  EXPECT_THAT(graph_testing::endPoints(*p->strokeLayer()->path()),
              ElementsAre(Point{0, 49}, Point{101, 49}, Point{202, 49}));
  EXPECT_EQ(graph_testing::endPoints(*p->fillLayer()->path()).back(), (Point{-2, 100}));

  p->setPoints({{NAN, NAN}, {25, 80}, {100, 0}});
  p->draw(host_, 0, 80, 0);
  // The NaN point becomes (198, 96), 2 short of the right edge and 2 above the baseline at 98. The
  // others scale as usual: 25 to x 50 and 80 to the top edge, 100 to x 200 and 0 to the baseline.
  EXPECT_THAT(p->calculatedPoints(), ElementsAre(Point{198, 96}, Point{50, 0}, Point{200, 98}));
  EXPECT_EQ(graph_testing::endPoints(*p->strokeLayer()->path()).back(), (Point{202, 98}));

  p->maxX = 0;  // no scale for x: every point at the left edge, never at infinity
  p->draw(host_, 0, 80, 0);
  EXPECT_TRUE(graph_testing::paintable(*p->strokeLayer()->path()));
}

TEST_F(CurvedLinePlotterTest, NoSeriesGivesAnInfiniteCoordinate) {
  struct Case {
    const char* name;
    Series values;
    double min;
    double max;
  };
  // Two of these overflow in the arithmetic although their inputs are finite: 1e308 - -1e308
  // exceeds the largest double, and 1e200 / 1e-200 would be 1e400.
  const Case cases[] = {
      {"empty", {}, 0, 100},
      {"single", {5}, 0, 100},
      {"flat range", {3, 3, 3}, 3, 3},
      {"zero", {0, 0, 0}, 0, 0},
      {"huge", {1e308, -1e308, 1e300}, -1e308, 1e308},
      {"infinite values", {INFINITY, -INFINITY, NAN, std::nullopt}, 0, 100},
      {"tiny range", {1e200, 0}, 0, 1e-200},
      {"infinite maximum", {1, 2}, 0, INFINITY},
  };
  for (const Case& c : cases) {
    auto p = plotter(c.values, true);
    p->lineJoinMarker = LineJoinMarker::circle;
    p->draw(host_, c.min, c.max, 10);
    for (const auto& layer : host_->sublayers()) {
      // Markers are shape layers placed directly in the host, while the line and the area are
      // gradients whose shape is their mask. Both places have to be looked at to cover every path.
      if (auto* shape = dynamic_cast<platform::ShapeLayer*>(layer.get())) {
        EXPECT_TRUE(graph_testing::paintable(shape->path())) << c.name;
      }
      if (layer->mask()) {
        EXPECT_TRUE(graph_testing::paintable(static_cast<platform::ShapeLayer&>(*layer->mask()).path())) << c.name;
      }
    }
    // The host is shared by the cases, so the layers of one must be gone before the next is drawn.
    p->remove();
  }
}

TEST_F(CurvedLinePlotterTest, ADrawThatCannotShowTheRangeLeavesNoLayers) {
  for (auto [min, max] : {std::pair{0.0, 0.0}, {0.0, -5.0}, {10.0, 5.0}, {NAN, 10.0}, {0.0, NAN}}) {
    auto p = plotter({1, 2, 3}, true);
    // A good draw comes first, so that the empty host afterwards shows that old layers were taken
    // away and not merely that none were added.
    p->draw(host_, 0, 100, 0);
    // The gradients of the line and the area; no marker was asked for.
    EXPECT_EQ(host_->sublayers().size(), 2u);
    p->draw(host_, min, max, 0);
    EXPECT_TRUE(host_->sublayers().empty()) << min << ".." << max;
  }
  auto p = plotter({1, 2, 3}, true);
  p->draw(host_, 0, 100, 0);
  p->draw(host_, 0, 100, 0);  // twice: one set of layers
  EXPECT_EQ(host_->sublayers().size(), 2u);
  // A null host is accepted and acts as a removal: the layers leave the host they were in.
  p->draw(nullptr, 0, 100, 0);
  EXPECT_TRUE(host_->sublayers().empty());
}

TEST_F(CurvedLinePlotterTest, TheDelegateHearsOfNewDataAndPointsUntilRemoved) {
  auto p = plotter({});
  auto delegate = std::make_shared<CountingDelegate>();
  p->setDelegate(delegate);
  // The data passed by the helper came before the delegate was set, so counting starts here. New
  // data and new points are reported through separate counters.
  p->setData({1, 2});
  EXPECT_EQ(delegate->changes, 1);
  p->setPoints({{1, 1}});
  EXPECT_EQ(delegate->redraws, 1);
  p->draw(host_, 0, 10, 0);
  p->remove();
  EXPECT_TRUE(host_->sublayers().empty());
  EXPECT_EQ(p->delegate(), nullptr);
  EXPECT_TRUE(p->data().empty());
  EXPECT_TRUE(p->points().empty());
  EXPECT_TRUE(p->calculatedPoints().empty());
  p->setData({3});
  // Removal dropped the delegate, so the count stays at 1 although the data was set again.
  EXPECT_EQ(delegate->changes, 1);
  // A plotter never added to a graph only stores its data.
  auto alone = plotter({4, 5});
  EXPECT_THAT(alone->data(), ElementsAre(4, 5));
}

TEST_F(CurvedLinePlotterTest, TheDefaultsAreTheLibrarysTealAndBlue) {
  // Built without the helper, which would replace the colours, the line width and the fill flag
  // under test.
  CurvedLinePlotter p;
  EXPECT_EQ(p.colors, Colors::defaultColorPair());
  EXPECT_THAT(p.fillColors, ElementsAre(Colors::accentTeal().withAlpha(0.6), Colors::accentBlue().withAlpha(0.25)));
  EXPECT_EQ(p.strokeColor, Colors::accentTeal());
  EXPECT_TRUE(p.fillArea);
  EXPECT_EQ(p.lineWidth, Constants::fourPixels());
}

TEST_F(CurvedLinePlotterTest, AGradientLayerJoinsItsParentOnItsFirstChangeAndStaysOnTop) {
  GradientLayer one(host_, {Color::rgba(1, 0, 0)}, Rect::make(0, 0, 200, 100));
  // A single colour is doubled, since a gradient needs two stops to paint. An empty list stays
  // empty.
  EXPECT_THAT(one.colors(), ElementsAre(Color::rgba(1, 0, 0), Color::rgba(1, 0, 0)));
  EXPECT_TRUE(host_->sublayers().empty());
  GradientLayer none(host_, {}, Rect::make(0, 0, 200, 100));
  EXPECT_TRUE(none.colors().empty());

  one.setLineWidth(3);
  one.setFillColor(std::nullopt);
  // The first change attached the layer, and the second found it in place and added no copy.
  EXPECT_EQ(host_->sublayers().size(), 1u);
  // Refreshing attaches this layer above the first one. Only then can the next change to the first
  // layer show that it moves back to the top.
  none.refresh();
  one.setPath(Path::rect(Rect::make(10, 10, 20, 20)));
  ASSERT_EQ(host_->sublayers().size(), 2u);
  EXPECT_EQ(host_->sublayers().back(), one.gradientLayer());  // moved to the top
  const auto& mask = *one.maskingLayer();
  EXPECT_EQ(one.gradientLayer()->mask(), one.maskingLayer());
  EXPECT_EQ(mask.fillColor(), std::nullopt);
  EXPECT_EQ(mask.lineWidth(), 3);
  EXPECT_EQ(mask.lineJoin(), platform::ShapeLayer::LineJoin::Bevel);
  EXPECT_EQ(mask.frame(), Rect::make(0, 0, 200, 100));
  // The points span the full width at half height, so by default the gradient runs from left to
  // right.
  EXPECT_EQ(one.gradientLayer()->startPoint(), (Point{0, 0.5}));
  EXPECT_EQ(one.gradientLayer()->endPoint(), (Point{1, 0.5}));
  one.remove();
  EXPECT_EQ(host_->sublayers().size(), 1u);
}

}  // namespace
