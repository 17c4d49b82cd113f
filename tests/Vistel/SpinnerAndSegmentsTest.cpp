/*
 * Checks a spinner and a segmented bar through both their layer properties and the pixels they
 * paint. The spinner part starts the animation, samples its rotation at chosen times, then counts
 * accent pixels per quadrant to prove that the arc really moves on screen. The bar part feeds in
 * lists of fractions and colours and samples pixels just beside the expected boundaries. Time is
 * advanced by hand, so a picture shows a known phase of the turn.
 */
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "Vistel/Controls/LoadingView.h"
#include "tests/Vistel/ControlTestSupport.h"

namespace {

using namespace Vistel;
using namespace control_testing;
using platform::Color;
using platform::Rect;

class SpinnerAndSegmentsTest : public ControlTest {};

// Lit (opaque accent) pixels of an area; the faint ring does not count.
int lit(const QImage& img, const QRect& area) {
  // QRect's bottom() and right() are the last row and column inside it, hence the <= in both
  // loops. near() adds 1 for a match and 0 otherwise.
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += near(pixel(img, x, y), kAccent, 30);
  return n;
}

// Lit pixels per quadrant of a picture: upper right, lower right, lower left, upper left.
std::array<int, 4> litQuadrants(const QImage& img) {
  // The quadrants are listed clockwise, so a clockwise quarter turn moves the light from one index
  // to the next.
  const int w = img.width() / 2, h = img.height() / 2;
  return {lit(img, QRect(w, 0, w, h)), lit(img, QRect(w, h, w, h)), lit(img, QRect(0, h, w, h)),
          lit(img, QRect(0, 0, w, h))};
}

TEST_F(SpinnerAndSegmentsTest, TheSpinnerTurnsItsArcClockwiseWhileActive) {
  LoadingView spinner(Rect::make(0, 0, 40, 40));
  EXPECT_TRUE(spinner.isHiddenView());
  EXPECT_FALSE(spinner.isActive());
  EXPECT_EQ(spinner.progressLayer()->strokeEnd(), 0.2);
  EXPECT_EQ(spinner.progressLayer()->lineWidth(), 3);
  // The path is inset by half the line width, 1.5, so the 3 point stroke stays within the 40 point
  // view: 40 - 3 = 37.
  EXPECT_EQ(spinner.progressLayer()->path().elements(), platform::Path::oval(Rect::make(1.5, 1.5, 37, 37)).elements());
  spinner.start();
  // A second start() must not stack another animation on the layer; one key remains.
  spinner.start();
  EXPECT_EQ(spinner.progressLayer()->animationKeys().size(), 1u);
  EXPECT_FALSE(spinner.isHiddenView());
  const double t0 = now();
  auto rotation = [&](double t) { return spinner.progressLayer()->presentedDouble("transform.rotation.z", t); };
  // A full turn takes 0.6 s, so 0.15 s is a quarter. The negative angle is the clockwise
  // direction, as the pictures below confirm.
  EXPECT_NEAR(rotation(t0 + 0.15), -std::numbers::pi / 2, 1e-9);
  EXPECT_NEAR(rotation(t0 + 0.3), -std::numbers::pi, 1e-9);
  EXPECT_NEAR(rotation(t0 + 0.6 * 10 + 0.15), -std::numbers::pi / 2, 1e-6);  // endless

  // The lit fifth starts in the upper right and is a quarter turn on after 0.15 s.
  auto first = litQuadrants(picture(spinner));
  advance(0.15);
  auto later = litQuadrants(picture(spinner));
  EXPECT_GT(first[0], 20);
  EXPECT_LT(first[1], 5);
  EXPECT_GT(later[1], 20);
  EXPECT_LT(later[0], 5);

  // A layout keeps it shown and turning; a resize moves the arc's pivot.
  spinner.setFrameSize({80, 80});
  spinner.layout();
  EXPECT_FALSE(spinner.isHiddenView());
  EXPECT_EQ(spinner.progressLayer()->frame(), Rect::make(0, 0, 80, 80));
  // Still one animation: the layout neither drops it nor adds a second.
  EXPECT_EQ(spinner.progressLayer()->animationKeys().size(), 1u);
  EXPECT_GT(lit(picture(spinner), QRect(0, 0, 80, 80)), 60);

  // Colour: the arc at once, the ring at the next layout.
  spinner.setColor(Color::rgb255(255, 0, 0));
  EXPECT_EQ(spinner.progressLayer()->strokeColor(), Color::rgb255(255, 0, 0));
  EXPECT_EQ(spinner.trackLayer()->strokeColor(), Color::system("controlAccentColor").withAlphaReplaced(0.1));
  spinner.layout();
  EXPECT_EQ(spinner.trackLayer()->strokeColor(), Color::rgb255(255, 0, 0).withAlphaReplaced(0.1));

  spinner.stop();
  EXPECT_TRUE(spinner.isHiddenView());
  EXPECT_FALSE(spinner.isActive());
  EXPECT_TRUE(spinner.progressLayer()->animationKeys().empty());
  EXPECT_FALSE(spinner.layer()->hasRunningAnimations(now()));
  spinner.stop();  // idle: still hidden
  EXPECT_TRUE(spinner.isHiddenView());
}

TEST_F(SpinnerAndSegmentsTest, SegmentsLieSideBySideFromTheLeft) {
  StackedSegmentView bar(Rect::make(0, 0, 200, 20));
  bar.setCornerRadius(0);
  const Color red = Color::rgb255(255, 0, 0), green = Color::rgb255(0, 255, 0), blue = Color::rgb255(0, 0, 255);
  const Px r{255, 0, 0}, g{0, 255, 0}, b{0, 0, 255};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // On a bar 200 wide, 0.5 ends at x 100 and the next 0.25 at 150, so samples lie just beside
  // these edges. In the second case 0.8 and 0.5 exceed the whole: green starts at 160 and is cut
  // off at the right edge, and red is not scaled down.
  struct Case {
    std::vector<StackedSegment> segments;
    std::vector<std::pair<int, Px>> expected;  // x -> colour at mid-height
  } cases[] = {
      {{{0.5, red}, {0.25, green}, {0.25, blue}}, {{5, r}, {99, r}, {101, g}, {149, g}, {151, b}, {199, b}}},
      {{{0.8, red}, {0.5, green}}, {{159, r}, {161, g}, {199, g}}},
      {{{0.25, red}, {nan, green}, {0.25, blue}}, {{49, r}, {51, b}, {99, b}}},  // NaN moves nothing
  };
  for (const Case& c : cases) {
    bar.setSegments(c.segments);
    // One layer more than there are segments. The NaN segment keeps its layer too, though it takes
    // no width.
    EXPECT_EQ(bar.layers().size(), c.segments.size() + 1);
    QImage img = picture(bar);
    for (auto [x, colour] : c.expected) EXPECT_THAT(pixel(img, x, 10), IsPixel(colour, 3)) << x;
  }
  // The two segments end at 0.6 of 200, x 120, so x 150 lies past both.
  bar.setSegments({{0.3, red}, {0.3, green}});
  bar.setBackgroundColor(blue);
  EXPECT_THAT(pixel(picture(bar), 150, 10), IsPixel(b, 3));  // the right 40 % is background
  EXPECT_EQ(bar.layer()->sublayers().size(), 3u);

  // With no segments the one remaining layer shows the blue background set above, now clipped by
  // the rounded corners.
  bar.setSegments({});
  bar.setCornerRadius(8);
  EXPECT_EQ(bar.layers().size(), 1u);
  QImage img = picture(bar);
  EXPECT_THAT(pixel(img, 100, 10), IsPixel(b, 3));
  EXPECT_THAT(pixel(img, 0, 0), IsPixel(kClear, 0));
}

}  // namespace
