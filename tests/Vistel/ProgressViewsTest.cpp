/*
 * Tests the progress bars at two levels: the layer properties that a value or a layout sets, and
 * the pixels of the resulting picture. A value passes through a clamp to 0..1 and becomes the
 * stroke end of a line path, so the filled part is simply how much of that line is drawn. Pixels
 * are sampled on both sides of the expected edge to catch a fill that is too long, too short or
 * turned around. Line width, end caps and corner radius depend on the view's size and are checked
 * against it.
 */
#include "Vistel/Controls/ProgressViews.h"

#include <cmath>
#include <limits>

#include "Vistel/Look/Colors.h"
#include "tests/Vistel/ControlTestSupport.h"

namespace {

using namespace Vistel;
using namespace control_testing;
using platform::Color;
using platform::Rect;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class ProgressViewsTest : public ControlTest {};

// Builds the expected path of one segment; the tests compare its elements with those of a layer's
// path.
platform::Path line(double x0, double y0, double x1, double y1) {
  platform::Path p;
  p.moveTo({x0, y0});
  p.lineTo({x1, y1});
  return p;
}

TEST_F(ProgressViewsTest, TheDrawnFractionStaysWithinTheBarAndNaNDrawsNothing) {
  struct Case {
    double value, drawn;
  } cases[] = {{0, 0}, {0.25, 0.25}, {1, 1}, {1.5, 1}, {-0.2, 0}, {-kInf, 0}, {kInf, 1}, {kNaN, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(drawnFraction(c.value), c.drawn) << c.value;
    ProgressView bar(Rect::make(0, 0, 200, 20));
    bar.setValue(c.value);
    EXPECT_EQ(bar.progressLayer()->strokeEnd(), c.drawn) << c.value;
    // NaN is unequal even to itself, so the stored value can't be compared in that case.
    if (!std::isnan(c.value)) {
      EXPECT_EQ(bar.value(), c.value);  // stored as given
    }
    // Unlike the plain bar, this one stores the clamped value, so NaN reads back as 0 and can be
    // compared.
    GradientProgressView gradient(Rect::make(0, 0, 200, 8));
    gradient.setValue(c.value);
    EXPECT_EQ(gradient.value(), c.drawn) << c.value;  // clamped when stored
    EXPECT_EQ(gradient.progressLayer()->strokeEnd(), c.drawn) << c.value;
  }
}

TEST_F(ProgressViewsTest, APillBarShowsItsFillInTheColourOverAFadedTrack) {
  ProgressView bar(Rect::make(0, 0, 200, 20));
  bar.setColor(Color::rgb255(255, 0, 0));
  bar.setAlpha(0.5);
  bar.setValue(0.25);
  QImage img = picture(bar);
  EXPECT_THAT(pixel(img, 25, 10), IsPixel(Px{255, 0, 0}, 3));
  // A quarter of 200 is 50, so pixels 49 and 51 lie just on either side of the edge. The track's
  // alpha of 0.5 reads as 128 and does not weaken the fill.
  EXPECT_THAT(pixel(img, 49, 10), IsPixel(Px{255, 0, 0}, 3));
  EXPECT_THAT(pixel(img, 51, 10), IsPixel(Px{255, 0, 0, 128}, 3));
  EXPECT_THAT(pixel(img, 150, 10), IsPixel(Px{255, 0, 0, 128}, 3));
  EXPECT_EQ(pixel(img, 0, 0).a, 0);  // half circle ends
  // Half the height of 20 gives the round ends.
  EXPECT_EQ(bar.layer()->cornerRadius(), 10);

  bar.setRoundCorners(false);
  EXPECT_EQ(bar.layer()->cornerRadius(), 0);
  EXPECT_THAT(pixel(picture(bar), 0, 0), IsPixel(Px{255, 0, 0}, 3));

  // NaN and negative values leave the fill empty (not full).
  for (double v : {kNaN, -1.0}) {
    // Pixel 5 was filled at 0.25 above, so seeing the track there proves that the old fill is
    // gone.
    bar.setValue(v);
    EXPECT_THAT(pixel(picture(bar), 5, 10), IsPixel(Px{255, 0, 0, 128}, 3)) << v;
  }
}

TEST_F(ProgressViewsTest, TheHorizontalBarFallsBackToSystemColoursAndTheVerticalOneFillsFromTheBottom) {
  HorizontalProgressView h(Rect::make(0, 0, 100, 10));
  h.setValue(0.5);
  EXPECT_EQ(h.layer()->cornerRadius(), 4);
  EXPECT_EQ(h.bgLayer()->strokeColor(), Color::system("quaternaryLabelColor"));
  EXPECT_EQ(h.progressLayer()->strokeColor(), Color::system("controlAccentColor"));
  QImage img = picture(h);
  EXPECT_THAT(pixel(img, 25, 5), IsPixel(kAccent, 3));
  EXPECT_THAT(pixel(img, 75, 5), IsPixel(Px{0, 0, 0, 26}, 3));
  h.setColor(Color::rgb255(0, 200, 0));
  // Setting a colour also recolours the track, with the same colour at alpha 0.22.
  EXPECT_EQ(h.bgLayer()->strokeColor(), Color::rgb255(0, 200, 0).withAlphaReplaced(0.22));
  EXPECT_THAT(pixel(picture(h), 25, 5), IsPixel(Px{0, 200, 0}, 3));

  VerticalProgressView v(Rect::make(0, 0, 20, 100));
  v.setValue(0.25);
  EXPECT_EQ(v.progressLayer()->path().elements(), line(10, 0, 10, 100).elements());
  // The line runs up the middle and is as wide as the view is high, far more than the 20 points
  // across, so the fill reaches both sides. The samples at x = 2, 10 and 17 check this.
  EXPECT_EQ(v.progressLayer()->lineWidth(), 100);
  img = picture(v);  // top row first: the lowest 25 points are rows 75..99
  for (int x : {2, 10, 17}) {
    EXPECT_THAT(pixel(img, x, 90), IsPixel(kAccent, 3)) << x;
    EXPECT_THAT(pixel(img, x, 76), IsPixel(kAccent, 3)) << x;
    EXPECT_THAT(pixel(img, x, 73), IsPixel(Px{0, 0, 0, 26}, 3)) << x;
  }
}

TEST_F(ProgressViewsTest, TheGradientCapsuleRevealsItsColoursAndFollowsItsHeight) {
  GradientProgressView g(Rect::make(0, 0, 200, 8));
  g.layout();
  // The line is inset by half the height, 4 points at each end, and the round caps fill that
  // inset, so the full bar spans 0 to 200.
  EXPECT_EQ(g.progressLayer()->path().elements(), line(4, 4, 196, 4).elements());
  EXPECT_EQ(g.progressLayer()->lineWidth(), 8);
  EXPECT_EQ(g.progressLayer()->lineCap(), platform::ShapeLayer::LineCap::Round);
  EXPECT_EQ(g.gradientLayer()->colors(), Colors::defaultColorPair());
  g.setValue(0.5);
  QImage img = picture(g);
  EXPECT_THAT(pixel(img, 40, 4), IsPixel(Px{62, 189, 177}, 40));  // teal side of the gradient
  EXPECT_THAT(pixel(img, 150, 4), IsPixel(Px{0, 0, 0, 66}, 3));   // track
  // Assigning the same value again still applies it, without a layout.
  g.progressLayer()->setStrokeEnd(0);
  g.setValue(0.5);
  EXPECT_EQ(g.progressLayer()->strokeEnd(), 0.5);

  g.setFrameSize({200, 16});
  // The inset, radius and line width follow the new height of 16: half of it is 8, so the line
  // runs from 8 to 192.
  g.layout();
  EXPECT_EQ(g.progressLayer()->path().elements(), line(8, 8, 192, 8).elements());
  EXPECT_EQ(g.layer()->cornerRadius(), 8);
  EXPECT_EQ(g.progressLayer()->lineWidth(), 16);   // the caps still meet the ends
  EXPECT_EQ(g.progressLayer()->strokeEnd(), 0.5);  // layout keeps the value
  // Pixel 3 lies before the line's start at 8, so only the round cap can colour it.
  EXPECT_THAT(pixel(picture(g), 3, 8), IsPixel(Px{62, 189, 177}, 40));
}

}  // namespace
