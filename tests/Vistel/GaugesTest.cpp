/*
 * Checks four ring-shaped gauges through the layers they build: the end points of their arcs,
 * their stroke ends and, for two of them, rendered pixels. Two kinds redraw a path for each value
 * over a 270 degree sweep, while the other two keep a full ring and move strokeEnd, one of them
 * with an animation. Expected arc ends come from onCircle and are compared with lastPoint of the
 * layer's path. Out-of-range and NaN values are tried on each kind, since they differ in what they
 * store and draw.
 */
#include "Vistel/Controls/Gauges.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "Vistel/Look/Colors.h"
#include "platform/ui/Animation.h"
#include "tests/Vistel/ControlTestSupport.h"

namespace {

using namespace Vistel;
using namespace control_testing;
using platform::Color;
using platform::Point;
using platform::Rect;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class GaugesTest : public ControlTest {};

// A curve element carries two control points before its end point, so the end is points[2]; other
// elements use points[0]. The path must not be empty, because back() needs an element.
Point lastPoint(const platform::Path& path) {
  const auto& e = path.elements().back();
  return e.type == platform::Path::ElementType::CurveTo ? e.points[2] : e.points[0];
}

// Angles run counter-clockwise from the right with y pointing up: centre (50, 30), radius 38 and
// 90 degrees give (50, 68).
Point onCircle(Point c, double r, double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

void expectNear(Point seen, Point expected) {
  EXPECT_NEAR(seen.x, expected.x, 1e-6);
  EXPECT_NEAR(seen.y, expected.y, 1e-6);
}

TEST_F(GaugesTest, TheGaugeSweepsClockwiseFromTheLowerLeftOverTheTop) {
  Gauge gauge(Rect::make(0, 0, 100, 60));
  gauge.awakeFromLayout();
  gauge.setColor(Color::rgb255(255, 0, 0));
  const Point c{50, 30};
  // Half the width less 10 and 2: 50 - 12 = 38.
  EXPECT_EQ(gauge.radius(), 38);
  // -135 is the same place as 225, the lower left, where the value arc starts.
  expectNear(lastPoint(gauge.backgroundLayer()->path()), onCircle(c, 38, -135));
  EXPECT_EQ(gauge.backgroundLayer()->strokeColor(), Color::rgb255(255, 0, 0).withAlphaReplaced(0.1));
  struct Case {
    double value, stored, endDegrees;
  } cases[] = {{0.5, 0.5, 90}, {0.9, 0.9, 342}, {5.0 / 6, 5.0 / 6, 0}, {1.5, 1, -45}, {0.25, 0.25, 157.5}};
  for (const Case& k : cases) {
    gauge.setValue(k.value);
    EXPECT_EQ(gauge.value(), k.stored);
    // The arc ends at 225 - 270 x value: 0.9 gives 225 - 243 = -18, which is 342. 1.5 is stored as
    // 1 and so stops at -45.
    expectNear(lastPoint(gauge.progressLayer()->path()), onCircle(c, 38, k.endDegrees));
  }
  // Negative and NaN values store 0 and draw nothing past the start.
  for (double v : {-0.2, kNaN}) {
    // Starting from 0.5 makes each bad value a real change that has to replace a drawn arc.
    gauge.setValue(0.5);
    gauge.setValue(v);
    EXPECT_EQ(gauge.value(), 0) << v;
    const auto& path = gauge.progressLayer()->path();
    // An empty path and one that ends at the start are both accepted as drawing nothing.
    if (!path.isEmpty()) expectNear(lastPoint(path), onCircle(c, 38, 225));
  }
  // The same value again lays nothing out: the layers stay.
  auto before = gauge.progressLayer();
  gauge.setValue(0);
  EXPECT_EQ(gauge.progressLayer(), before);

  // Without a colour the track loses its stroke and the value arc falls back to the accent teal.
  gauge.setColor(std::nullopt);
  EXPECT_EQ(gauge.backgroundLayer()->strokeColor(), std::nullopt);
  EXPECT_EQ(gauge.progressLayer()->strokeColor(), Colors::accentTeal());
}

TEST_F(GaugesTest, ABoundsTooNarrowForARadiusDrawsNoArc) {
  Gauge gauge(Rect::make(0, 0, 20, 20));  // 10 - 10 - 2 < 0
  gauge.awakeFromLayout();
  gauge.setValue(0.7);
  EXPECT_TRUE(gauge.backgroundLayer()->path().isEmpty());
  EXPECT_TRUE(gauge.progressLayer()->path().isEmpty());
  GaugeView view(Rect::make(0, 0, 8, 8));  // 4 - 4 - 1 < 0
  view.setValue(0.5);
  EXPECT_TRUE(view.progressLayer()->path().isEmpty());
  EXPECT_TRUE(view.backgroundLayer()->path().isEmpty());
  GradientCircularGauge ring(Rect::make(0, 0, 20, 20));
  ring.awakeFromLayout();
  ring.layout();
  EXPECT_TRUE(ring.maskingLayer()->path().isEmpty());
}

TEST_F(GaugesTest, TheGaugeViewRingStartsAtTheTopAndRunsClockwise) {
  GaugeView view(Rect::make(0, 0, 100, 100));
  // 100 / 2 - 4 - 1 = 45.
  EXPECT_EQ(view.radius(), 45);
  view.setValue(0.25);
  EXPECT_EQ(view.progressLayer()->strokeEnd(), 0.25);
  QImage img = picture(view);  // top row first
  EXPECT_THAT(pixel(img, 55, 5), IsPixel(kAccent, 3));
  // About 48 from the centre at roughly 45 degrees, so halfway along the quarter that 0.25 fills.
  EXPECT_THAT(pixel(img, 84, 16), IsPixel(kAccent, 3));
  // The unfilled ring is black at a tenth opacity: 0.1 x 255 rounds to 26.
  EXPECT_THAT(pixel(img, 50, 95), IsPixel(Px{0, 0, 0, 26}, 3));
  EXPECT_THAT(pixel(img, 5, 50), IsPixel(Px{0, 0, 0, 26}, 3));
  EXPECT_THAT(pixel(img, 50, 50), IsPixel(kClear, 0));
  struct Case {
    double value, stored, strokeEnd;
  } cases[] = {{1.5, 1.5, 1}, {-1, 0, 0}, {0.6, 0.6, 0.6}, {kNaN, 0, 0}};
  for (const Case& k : cases) {
    view.setValue(k.value);
    // Unlike Gauge, this view stores 1.5 as given and limits only the stroke end to 1.
    EXPECT_EQ(view.value(), k.stored) << k.value;
    EXPECT_EQ(view.progressLayer()->strokeEnd(), k.strokeEnd) << k.value;
  }
  view.setUseRoundCap(false);
  EXPECT_EQ(view.progressLayer()->lineCap(), platform::ShapeLayer::LineCap::Butt);
}

TEST_F(GaugesTest, TheGradientRingAnimatesFromTheOldValueToTheNew) {
  GradientCircularGauge ring(Rect::make(0, 0, 100, 100));
  ring.awakeFromLayout();
  ring.layout();
  EXPECT_EQ(ring.layer()->sublayers().size(), 2u);
  ring.setValue(0.3);
  // Lets the first animation, which takes half a second, finish so that the next one starts from
  // exactly 0.3.
  advance(1);
  ring.setValue(0.7);
  const double t0 = now();
  // The reference is used across later layout() and setValue() calls, so the mask must stay the
  // same layer object.
  const auto& mask = *ring.maskingLayer();
  EXPECT_DOUBLE_EQ(mask.presentedDouble("strokeEnd", t0), 0.3);
  // Halfway through the half second the ring shows the midpoint, 0.3 + 0.4 / 2 = 0.5.
  EXPECT_NEAR(mask.presentedDouble("strokeEnd", t0 + 0.25), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(mask.presentedDouble("strokeEnd", t0 + 0.5), 0.7);
  advance(2);
  ring.layout();  // the model goes back to 0; the kept animation holds 0.7
  EXPECT_DOUBLE_EQ(mask.presentedDouble("strokeEnd", now()), 0.7);
  QImage img = picture(ring);
  EXPECT_GT(countNear(img, QRect(0, 0, 100, 100), Px{62, 189, 177}, 50) +
                countNear(img, QRect(0, 0, 100, 100), Px{0, 182, 208}, 50),
            100);

  ring.setValue(0);
  advance(0.6);
  mask.presentedDouble("strokeEnd", now());
  ring.maskingLayer()->pruneAnimations(now());
  // Once finished, the animation to 0 can go, because the model value is 0 as well.
  EXPECT_EQ(mask.animationForKey("strokeEnd"), nullptr);
  // NaN and values past the ends animate to the drawn fraction.
  for (auto [v, shown] : {std::pair{kNaN, 0.0}, {4.0, 1.0}, {-2.0, 0.0}}) {
    ring.setValue(v);
    advance(0.6);
    EXPECT_DOUBLE_EQ(mask.presentedDouble("strokeEnd", now()), shown) << v;
  }
}

TEST_F(GaugesTest, TheDoubleGaugeNestsRingBInsideRingA) {
  DoubleGauge gauge(Rect::make(0, 0, 100, 100));
  gauge.awakeFromLayout();
  // In this class Inner names the larger ring, driven by setValue1, and Outer the smaller one,
  // driven by setValue2.
  EXPECT_EQ(gauge.radiusInner(), 38);
  EXPECT_EQ(gauge.radiusOuter(), 28);
  const Point c{50, 50};
  struct Case {
    double value, endDegrees;
  } cases[] = {{0.5, 90}, {1, -45}, {225.0 / 270, 0}, {1.2, -45 - 54}};
  for (const Case& k : cases) {
    gauge.setValue1(k.value);
    gauge.setValue2(k.value / 2);
    // Values above 1 are not cut off here: 1.2 runs on to 225 - 324 = -99, which is 54 degrees
    // past the end at -45.
    expectNear(lastPoint(gauge.progressLayerInner()->path()), onCircle(c, 38, k.endDegrees));
    expectNear(lastPoint(gauge.progressLayerOuter()->path()), onCircle(c, 28, 225 - k.value / 2 * 270));
  }
  for (double v : {kNaN, -0.5}) {
    gauge.setValue1(v);
    const auto& path = gauge.progressLayerInner()->path();
    if (!path.isEmpty()) expectNear(lastPoint(path), onCircle(c, 38, 225));
  }
  gauge.setColorInner(Color::rgb255(255, 0, 0));
  EXPECT_EQ(gauge.progressLayerInner()->strokeColor(), Color::rgb255(255, 0, 0));
  EXPECT_EQ(gauge.backgroundLayerInner()->strokeColor(), Color::rgb255(255, 0, 0).withAlphaReplaced(0.1));
  // Value arcs over the tracks, four layers however often it is laid out.
  gauge.layout();
  const auto& subs = gauge.layer()->sublayers();
  // Stops before the indexing below if layers are lacking; later sublayers are drawn over earlier
  // ones.
  ASSERT_EQ(subs.size(), 4u);
  EXPECT_EQ(subs[2], gauge.progressLayerInner());
  EXPECT_EQ(subs[3], gauge.progressLayerOuter());
}

}  // namespace
