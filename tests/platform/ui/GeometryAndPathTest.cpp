/*
 * Checks the arithmetic of transforms and rectangles, then how a Path records, measures and cuts
 * its outline. The path tests draw with the public calls and read the stored elements back, where
 * quadratics, arcs and rounded corners all appear as cubic curves; that is why counting curves
 * tells how a shape was built. Arcs are run from a table of angles and directions. Results that
 * pass through sines, divisions or curve lengths are compared with a tolerance, whole number
 * results mostly exactly. Each test builds its own values, so their order does not matter.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "platform/ui/Geometry.h"
#include "platform/ui/Path.h"
#include "tests/support/ui/Printers.h"

namespace {

using platform::AffineTransform;
using platform::Path;
using platform::Point;
using platform::Rect;
using Type = Path::ElementType;

constexpr double kEps = 1e-9;

// The tolerance takes up rounding: cos(M_PI / 2), for one, comes out as a tiny number and not as
// 0.
void expectNear(Point a, Point b, double eps = 1e-6) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

void expectRectNear(const Rect& a, const Rect& b, double eps = 1e-6) {
  EXPECT_NEAR(a.minX(), b.minX(), eps);
  EXPECT_NEAR(a.minY(), b.minY(), eps);
  EXPECT_NEAR(a.width(), b.width(), eps);
  EXPECT_NEAR(a.height(), b.height(), eps);
}

int countCurves(const Path& p) {
  int n = 0;
  for (auto& e : p.elements()) n += e.type == Type::CurveTo;
  return n;
}

TEST(Geometry, TransformsComposeInOrderAndInvert) {
  // Scale, then move: (1, 2) -> (2, 4) -> (12, 24).
  AffineTransform t = AffineTransform::scale(2, 2).concatenated(AffineTransform::translation(10, 20));
  expectNear(t.apply(Point{1, 2}), {12, 24});
  // The inverse undoes the steps in reverse: (12, 24) less (10, 20) is (2, 4), and halved (1, 2).
  expectNear(t.inverted().apply(Point{12, 24}), {1, 2});
  // translated() applies the translation first.
  expectNear(AffineTransform::scale(2, 2).translated(1, 0).apply(Point{0, 0}), {2, 0});
  // A quarter turn counterclockwise in a y-up space.
  expectNear(AffineTransform::rotation(M_PI / 2).apply(Point{1, 0}), {0, 1});
  // A zero scale flattens the plane and cannot be undone. The answer is then the identity, not a
  // division by zero.
  EXPECT_TRUE(AffineTransform::scale(0, 1).inverted().isIdentity());
}

TEST(Geometry, RectanglesStandardizeUniteAndIntersect) {
  // Negative sizes are kept as given until standardized() moves the origin: 10 - 4 = 6 and 10 - 6
  // = 4.
  Rect r = Rect::make(10, 10, -4, -6);
  EXPECT_EQ(r.standardized(), Rect::make(6, 4, 4, 6));
  EXPECT_EQ(Rect::make(0, 0, 2, 2).united(Rect::make(5, 5, 1, 1)), Rect::make(0, 0, 6, 6));
  EXPECT_EQ(Rect::make(0, 0, 4, 4).intersected(Rect::make(2, 2, 4, 4)), Rect::make(2, 2, 2, 2));
  EXPECT_TRUE(Rect::make(0, 0, 1, 1).intersected(Rect::make(5, 5, 1, 1)).isEmpty());
  EXPECT_TRUE(Rect::make(0, 0, 2, 2).contains({0, 0}));
  // The lower edges belong to a rectangle and the upper ones do not, so x = 2 is already outside.
  EXPECT_FALSE(Rect::make(0, 0, 2, 2).contains({2, 1}));
  expectRectNear(AffineTransform::rotation(M_PI / 2).apply(Rect::make(0, 0, 2, 1)), Rect::make(-1, 0, 1, 2));
}

TEST(Path, ElementsReadBackInOrderWithQuadraticsRaised) {
  Path p;
  p.moveTo({0, 0});
  p.lineTo({3, 0});
  // The end point comes first and the control point second, whereas the stored element has its two
  // control points first and the end last.
  p.quadTo({6, 0}, {3, 3});
  p.close();
  ASSERT_EQ(p.elementCount(), 4);
  EXPECT_EQ(p.element(0).type, Type::MoveTo);
  EXPECT_EQ(p.element(1).type, Type::LineTo);
  ASSERT_EQ(p.element(2).type, Type::CurveTo);
  // Control points two thirds of the way to the quadratic control point.
  expectNear(p.element(2).points[0], {3, 2});
  expectNear(p.element(2).points[1], {4, 2});
  expectNear(p.element(2).points[2], {6, 0});
  EXPECT_EQ(p.element(3).type, Type::ClosePath);
  // After a close the pen is back at the subpath's start.
  expectNear(*p.currentPoint(), {0, 0});
  // The tight bounds reach the curve's peak (y 1.5), not its control points.
  expectRectNear(p.bounds(), Rect::make(0, 0, 6, 1.5));
  // The raised control points lie at y = 2, above the curve's peak of 1.5, so this box is the
  // taller one.
  expectRectNear(p.controlPointBounds(), Rect::make(0, 0, 6, 2));
}

TEST(Path, EmptyPathAndLineWithoutMove) {
  Path empty;
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.bounds(), Rect{});
  EXPECT_FALSE(empty.currentPoint());
  empty.close();  // nothing to close
  EXPECT_TRUE(empty.isEmpty());
  Path p;
  // A line needs a starting point, so a move to the origin is put in first, which makes two
  // elements.
  p.lineTo({2, 2});  // starts at the origin
  ASSERT_EQ(p.elementCount(), 2);
  EXPECT_EQ(p.element(0).type, Type::MoveTo);
}

TEST(Path, ShapesHaveTheirRectanglesAsBounds) {
  Rect r = Rect::make(2, 3, 40, 20);
  expectRectNear(Path::rect(r).bounds(), r);
  expectRectNear(Path::oval(r).bounds(), r);
  expectRectNear(Path::roundedRect(r, 6, 6).bounds(), r);
  // Radii larger than half a side are limited; zero radii give a plain rectangle.
  expectRectNear(Path::roundedRect(r, 100, 100).bounds(), r);
  EXPECT_EQ(Path::roundedRect(r, 0, 0), Path::rect(r));
  EXPECT_EQ(countCurves(Path::oval(r)), 4);
  EXPECT_EQ(countCurves(Path::roundedRect(r, 6, 6)), 4);
}

// Angles are in degrees, counterclockwise positive. Whole turns are added or taken off until the
// sweep agrees with the flag: -45 to -135 counterclockwise is -90 + 360 = 270, and 0 to 270
// clockwise is 270 - 360 = -90. Each quarter turn begun takes one curve, so 270 needs 3 and 450
// needs 5.
struct ArcCase {
  const char* name;
  double start, end;
  bool clockwise;
  int curves;           // cubic segments added
  double sweepDegrees;  // signed sweep actually drawn
};

// GoogleTest finds this by the argument's namespace, so it must stay next to ArcCase; failures
// then show the case's name.
void PrintTo(const ArcCase& c, std::ostream* os) { *os << c.name; }

class ArcRule : public testing::TestWithParam<ArcCase> {};

TEST_P(ArcRule, SweepsAsTheClockwiseFlagSays) {
  const ArcCase& c = GetParam();
  Path p;
  p.appendArc({10, 10}, 5, c.start, c.end, c.clockwise);
  EXPECT_EQ(p.element(0).type, Type::MoveTo);
  // The end point alone cannot tell two sweeps a whole turn apart; the number of curves does.
  EXPECT_EQ(countCurves(p), c.curves);
  double endRad = (c.start + c.sweepDegrees) * M_PI / 180;
  expectNear(*p.currentPoint(), {10 + 5 * std::cos(endRad), 10 + 5 * std::sin(endRad)});
  // A whole turn covers the whole circle; no sweep leaves the move alone.
  if (std::fabs(c.sweepDegrees) >= 360 - 1e-3) {
    expectRectNear(p.bounds(), Rect::make(5, 5, 10, 10), 1e-3);
  }
  if (c.curves == 0) {
    EXPECT_EQ(p.elementCount(), 1);
  }
}

// The last argument makes the names part of the test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ArcRule,
                         testing::Values(ArcCase{"CounterclockwiseFullCircle", 0, 360, false, 4, 360},
                                         ArcCase{"ClockwiseZeroToFullTurnAddsNothing", 0, 360, true, 0, 0},
                                         ArcCase{"EqualAnglesAddNothing", 45, 45, false, 0, 0},
                                         ArcCase{"EqualAnglesClockwiseAddNothing", 45, 45, true, 0, 0},
                                         ArcCase{"ClockwiseAlmostFullTurnFromTheTop", 90, 90.000001, true, 4,
                                                 -359.999999},
                                         ArcCase{"CounterclockwiseEndBelowStartWrapsUp", -45, -135, false, 3, 270},
                                         ArcCase{"ClockwiseQuarter", 225, 135, true, 1, -90},
                                         ArcCase{"ClockwiseEndAboveStartWrapsDown", 0, 270, true, 1, -90},
                                         ArcCase{"MoreThanATurnCounterclockwise", 0, 450, false, 5, 450}),
                         [](const testing::TestParamInfo<ArcCase>& info) { return info.param.name; });

TEST(Path, ArcJoinsTheCurrentPointWithALineUnlessItIsAlreadyThere) {
  Path p;
  p.moveTo({0, 0});
  p.appendArc({10, 0}, 5, 180, 0, true);  // starts at (5, 0)
  EXPECT_EQ(p.element(1).type, Type::LineTo);
  expectNear(p.element(1).points[0], {5, 0});
  Path q;
  q.moveTo({15, 0});
  q.appendArc({10, 0}, 5, 0, 90, false);  // starts where the pen is
  EXPECT_EQ(q.element(1).type, Type::CurveTo);
  // Two zero-length arcs in a row leave a move and nothing else.
  Path z;
  z.appendArc({0, 0}, 3, 0, 360, true);
  // This arc starts at (3, 0), where the first one left the pen, so not even a joining line is
  // added.
  z.appendArc({0, 0}, 3, 0, 0, false);
  EXPECT_EQ(z.elementCount(), 1);
}

TEST(Path, QuarterArcStaysOnTheCircle) {
  Path p;
  p.appendArc({0, 0}, 100, 0, 90, false);
  // The cubic's midpoint is within a hair of the radius.
  const auto& e = p.element(1);
  Point p0 = p.element(0).points[0];
  // A cubic at its middle weighs its four points 1, 3, 3 and 1, divided by 8.
  Point mid{(p0.x + 3 * e.points[0].x + 3 * e.points[1].x + e.points[2].x) / 8,
            (p0.y + 3 * e.points[0].y + 3 * e.points[1].y + e.points[2].y) / 8};
  EXPECT_NEAR(std::hypot(mid.x, mid.y), 100, 0.03);
}

TEST(Path, TrimmingKeepsAFractionOfTheLength) {
  Path line;
  line.moveTo({0, 0});
  line.lineTo({10, 0});
  line.lineTo({10, 10});
  EXPECT_NEAR(line.length(), 20, kEps);
  // Of the length 20 this keeps 5 to 15: half of the first line, the corner, and half of the
  // second.
  Path half = line.trimmed(0.25, 0.75);
  expectNear(half.element(0).points[0], {5, 0});
  expectNear(*half.currentPoint(), {10, 5});
  // A range that runs backwards gives an empty path; the ends are not swapped.
  EXPECT_TRUE(line.trimmed(0.6, 0.4).isEmpty());
  EXPECT_EQ(line.trimmed(0, 1), line);
  Path circle = Path::oval(Rect::make(0, 0, 20, 20));
  EXPECT_NEAR(circle.length(), M_PI * 20, 0.05);
  EXPECT_NEAR(circle.trimmed(0, 0.5).length(), M_PI * 10, 0.05);
}

TEST(Path, TransformedAndElementsOnly) {
  Path p = Path::rect(Rect::make(0, 0, 2, 2));
  // Set to something other than the default, so that the copy below can show that it leaves the
  // rule behind.
  p.setWindingRule(Path::WindingRule::EvenOdd);
  EXPECT_EQ(p.transformed(AffineTransform::translation(3, 4)).bounds(), Rect::make(3, 4, 2, 2));
  Path copy = p.elementsOnly();
  EXPECT_EQ(copy.elements(), p.elements());
  EXPECT_EQ(copy.windingRule(), Path::WindingRule::NonZero);
}

}  // namespace
