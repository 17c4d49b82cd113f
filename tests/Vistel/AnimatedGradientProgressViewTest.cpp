#include "Vistel/Controls/AnimatedGradientProgressView.h"

#include <limits>

#include "platform/ui/Animation.h"
#include "tests/Vistel/ControlTestSupport.h"

namespace {

using namespace Vistel;
using namespace control_testing;
using platform::Rect;

class AnimatedGradientProgressViewTest : public ControlTest {};

int subpaths(const platform::Path& path) {
  int n = 0;
  for (const auto& e : path.elements()) n += e.type == platform::Path::ElementType::MoveTo;
  return n;
}

TEST_F(AnimatedGradientProgressViewTest, TheBarAnimatesFromTheOldValueToTheNewWithinTheTrack) {
  AnimatedGradientProgressView bar(Rect::make(0, 0, 200, 10));
  bar.layout();
  const auto& mask = *bar.progressLayer();
  struct Case {
    double value, stored;
  } cases[] = {{1.5, 1}, {-0.2, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {0.25, 0.25}};
  for (const Case& c : cases) {
    bar.setValue(c.value);
    EXPECT_EQ(bar.value(), c.stored);
    advance(1);
    EXPECT_DOUBLE_EQ(mask.presentedDouble("strokeEnd", now()), c.stored) << c.value;
  }
  bar.setValue(0.4);
  advance(1);
  bar.setValue(0.7);
  const double t0 = now();
  EXPECT_DOUBLE_EQ(mask.presentedDouble("strokeEnd", t0), 0.4);
  EXPECT_NEAR(mask.presentedDouble("strokeEnd", t0 + 0.33), 0.55, 1e-9);
  EXPECT_DOUBLE_EQ(mask.presentedDouble("strokeEnd", t0 + 0.66), 0.7);
  EXPECT_EQ(mask.strokeEnd(), 0);  // the model stays empty
  advance(1);
  QImage img = picture(bar);
  EXPECT_THAT(pixel(img, 60, 5), IsPixel(Px{62, 189, 177}, 60));
  EXPECT_THAT(pixel(img, 180, 5), IsPixel(Px{0, 0, 0, 66}, 3));  // the track
  // A resize replays the last change.
  bar.setFrameSize({300, 10});
  bar.layout();
  EXPECT_DOUBLE_EQ(mask.presentedDouble("strokeEnd", now()), 0.4);
  bar.reset();
  EXPECT_EQ(bar.value(), 0);
  EXPECT_TRUE(mask.animationKeys().empty());

  bar.setHasCorners(false);
  EXPECT_EQ(bar.layer()->cornerRadius(), 0);
  EXPECT_EQ(mask.lineCap(), platform::ShapeLayer::LineCap::Butt);
}

TEST_F(AnimatedGradientProgressViewTest, TheStripesSlideLeftAndOnlyThoseThatCanShowAreBuilt) {
  struct Case {
    double width;
    int stripes;
  } cases[] = {{300, 30}, {20, 2}, {1200, 120}, {0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(subpaths(indeterminateStripes(c.width, 10)), c.stripes) << c.width;
  }
  AnimatedGradientProgressView bar(Rect::make(0, 0, 300, 10));
  bar.setIndeterminate(true);
  const auto& stripes = *bar.blockLayer();
  ASSERT_EQ(bar.layer()->sublayers().size(), 3u);
  EXPECT_EQ(bar.layer()->sublayers()[1], bar.blockLayer());
  const double t0 = now();
  auto x = [&](double t) { return std::get<platform::Point>(*stripes.presentedValue("position", t)).x; };
  EXPECT_NEAR(x(t0 + 5), (10 - 300) / 2.0, 1e-9);
  EXPECT_NEAR(x(t0 + 15), (10 - 300) / 2.0, 1e-9);  // endless
  // Every stripe position still covers the view: the band's right end
  // (2w - 10 at the start) stays right of the view's edge.
  QImage start = picture(bar);
  advance(9.99);
  QImage late = picture(bar);
  // Stripe pixels are darker than the track alone.
  auto striped = [](const QImage& img) {
    int n = 0;
    for (int x = 250; x < 300; ++x) n += pixel(img, x, 5).a > 75;
    return n;
  };
  EXPECT_GT(striped(start), 10);
  EXPECT_GT(striped(late), 10);
  EXPECT_NE(start, late);
  // The stripes are one picture that moves: the band is drawn whole, not stripe by stripe.
  ASSERT_TRUE(stripes.contents());
  EXPECT_EQ(stripes.bounds().width(), 598);  // to the right end of the last stripe (x = 588)
  EXPECT_TRUE(stripes.path().elements().empty());
  // In the dark appearance the stripes are drawn in its separator colour (white at 10 %).
  bar.setAppearance(std::string(platform::AppearanceName::dark));
  QImage dark = picture(bar);
  int white = 0;
  for (int x = 250; x < 300; ++x) white += pixel(dark, x, 5).a > 75 && pixel(dark, x, 5).r > 240;
  EXPECT_GT(white, 10);
  bar.setAppearance(std::nullopt);

  bar.setValue(0);  // stays indeterminate
  EXPECT_TRUE(bar.isIndeterminate());
  bar.setValue(0.01);
  EXPECT_FALSE(bar.isIndeterminate());
  EXPECT_EQ(bar.layer()->sublayers().size(), 2u);
  EXPECT_TRUE(stripes.animationKeys().empty());
}

}  // namespace
