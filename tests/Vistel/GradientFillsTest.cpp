// The declarative line progress view and the gradient border.
#include <limits>

#include "Vistel/Controls/UIProgressView.h"
#include "Vistel/Look/Colors.h"
#include "Vistel/Views/GradientBorderView.h"
#include "Vistel/Views/GradientTileView.h"
#include "tests/Vistel/ControlTestSupport.h"

namespace {

using namespace Vistel;
using namespace control_testing;
using platform::Rect;

constexpr Px kGreen{40, 205, 65};
constexpr Px kRed{255, 59, 48};
// The track has the bar's colour at a tenth opacity, 25.5 rounded to 26.
Px faint(Px p) { return {p.r, p.g, p.b, 26}; }

class GradientFillsTest : public ControlTest {};

// The colour changes just above 0.2: 0.2 itself is red and 0.2001 green. The drawn part is limited
// to 0 to 1 and NaN draws as 0, in red.
TEST_F(GradientFillsTest, TheLineProgressShowsItsBarOverAFaintTrackInGreenOrRed) {
  struct Case {
    double progress;
    Px colour;
    double drawn;
  } cases[] = {{0.5, kGreen, 0.5}, {0.2, kRed, 0.2}, {0.2001, kGreen, 0.2001},
               {1.5, kGreen, 1},   {-0.1, kRed, 0},  {std::numeric_limits<double>::quiet_NaN(), kRed, 0}};
  for (const Case& c : cases) {
    UIProgressView view(4, c.progress, Rect::make(0, 0, 104, 20));
    EXPECT_EQ(view.drawnProgress(), c.drawn) << c.progress;
    QImage img = picture(view);
    // For 0.5 this is 50, so the bar is sampled at x 47 and the track at (50 + 100) / 2 + 1 = 76.
    const int barEnd = int(100 * c.drawn);
    // Bar from x 4 to 100 p (round caps reach 2 further), track to x 100.
    if (barEnd > 8) {
      EXPECT_THAT(pixel(img, barEnd - 3, 10), IsPixel(c.colour, 3)) << c.progress;
    }
    // Close to the full length too little track is left beyond the bar's round cap to sample.
    if (barEnd < 94) {
      EXPECT_THAT(pixel(img, (barEnd + 100) / 2 + 1, 10), IsPixel(faint(c.colour), 6)) << c.progress;
    }
    // Even at 0 the cap around x 4 covers this pixel.
    EXPECT_THAT(pixel(img, 3, 10), IsPixel(c.colour, 3)) << c.progress;  // the bar's start, always shown
    // The track's cap reaches only to x 102, so 103 stays clear.
    EXPECT_THAT(pixel(img, 103, 10), IsPixel(kClear, 0)) << c.progress;
    EXPECT_THAT(pixel(img, 50, 2), IsPixel(kClear, 0)) << c.progress;
  }
}

TEST_F(GradientFillsTest, TheBorderIsAVerticalGradientBandHalfItsWidthInside) {
  GradientBorderView border(Rect::make(0, 0, 100, 60));
  EXPECT_EQ(border.colors(), Colors::defaultColorPair());
  border.awakeFromLayout();
  border.setLineWidth(4);
  QImage img = picture(border);
  // A 2-point band along the edge: bottom rows near the first colour, top near the last.
  EXPECT_THAT(pixel(img, 50, 59), IsPixel(Px{62, 189, 177}, 12));
  EXPECT_THAT(pixel(img, 50, 0), IsPixel(Px{0, 182, 208}, 12));
  // Halfway up, the two end colours are mixed equally: red (62 + 0) / 2 = 31.
  EXPECT_THAT(pixel(img, 0, 30), IsPixel(Px{31, 185, 192}, 12));
  EXPECT_EQ(pixel(img, 1, 30).a, 255);
  // A line width of 4 leaves 2 points inside the edge, so x 1 is opaque and x 3 is already clear.
  EXPECT_THAT(pixel(img, 3, 30), IsPixel(kClear, 0));
  EXPECT_THAT(pixel(img, 50, 30), IsPixel(kClear, 0));
  EXPECT_THAT(pixel(img, 0, 0), IsPixel(kClear, 0));  // rounded corner
  border.setColors(
      {platform::Color::rgb255(255, 0, 0), platform::Color::rgb255(0, 255, 0), platform::Color::rgb255(0, 0, 255)});
  img = picture(border);
  // With three colours the second one sits at the middle of the height.
  EXPECT_THAT(pixel(img, 0, 30), IsPixel(Px{0, 255, 0}, 12));
  // Changing colours and drawing again must not stack a second gradient layer.
  EXPECT_EQ(border.layer()->sublayers().size(), 1u);
}

TEST_F(GradientFillsTest, TheTileRunsItsGradientDiagonallyAndRebuildsFromEmpty) {
  GradientTileView tile(Rect::make(0, 0, 100, 100));
  tile.setBorderThickness(0);
  // Each layout has to replace the layer of the one before; adding instead would leave three.
  for (int i = 0; i < 3; ++i) tile.layout();
  ASSERT_EQ(tile.layer()->sublayers().size(), 1u);
  EXPECT_EQ(tile.layer()->cornerRadius(), 8);
  QImage img = picture(tile);  // top row first: bottom left is the start
  // The two samples lie near opposite corners, each a tenth of the way in, and show the gradient
  // at half opacity.
  EXPECT_THAT(pixel(img, 10, 90), IsPixel(Px{152, 106, 214, 128}, 8));
  EXPECT_THAT(pixel(img, 90, 10), IsPixel(Px{203, 103, 139, 128}, 8));
  EXPECT_THAT(pixel(img, 0, 0), IsPixel(kClear, 0));
  tile.setColors({platform::Color::rgb255(0, 0, 255)});
  img = picture(tile);
  // A single colour fills the whole diagonal, so both samples agree.
  EXPECT_THAT(pixel(img, 10, 90), IsPixel(Px{0, 0, 255}, 3));
  EXPECT_THAT(pixel(img, 90, 10), IsPixel(Px{0, 0, 255}, 3));
  // With no colours there is no fill, and the centre turns clear.
  tile.setColors({});
  tile.setBorderThickness(2);
  img = picture(tile);
  EXPECT_THAT(pixel(img, 50, 50), IsPixel(kClear, 0));
  EXPECT_GT(pixel(img, 50, 0).a, 0);  // the border alone
  tile.setDrawShadow(true);
  EXPECT_EQ(tile.layer()->shadowOpacity(), 0.15);
  tile.setAppearance(platform::AppearanceName::dark);
  EXPECT_EQ(tile.layer()->shadowOpacity(), 0.15);  // not until the next rebuild
  // The shadow's opacity is chosen anew during layout, which is why the dark value of 0.25 appears
  // only after this call.
  tile.layout();
  EXPECT_EQ(tile.layer()->shadowOpacity(), 0.25);
  EXPECT_EQ(tile.layer()->sublayers().size(), 1u);
}

}  // namespace
