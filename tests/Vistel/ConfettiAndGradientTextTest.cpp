/*
 * Checks falling confetti and gradient-filled text through both their model and their drawn
 * pixels. The confetti tests start and stop an emitter on a virtual clock, then compare its cells
 * and live particles with what birth rate, speed and lifetime predict. The text tests find the
 * inked columns of a picture and read colours at places relative to them, so they do not depend on
 * the exact glyph shapes. Where exact sizes matter, a fake text measurer replaces the real font.
 */
#include <QWidget>
#include <cmath>
#include <numbers>

#include "Vistel/Controls/ConfettiView.h"
#include "Vistel/Controls/GradientText.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/Gradients.h"
#include "tests/Vistel/ControlTestSupport.h"

namespace {

using namespace Vistel;
using namespace control_testing;
using platform::Color;
using platform::Rect;

// A white piece of confetti, 12 x 8 points.
platform::ImageRef piece() {
  // White lets each cell's colour appear unmixed in the picture. Every call makes a new image
  // object, which lets a test tell a replaced image from the first one.
  return platform::Image::fromSvg(
      "piece",
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="8"><rect width="12" height="8" fill="#fff"/></svg>)",
      false);
}

// Serves both as the expected default list, in order, and as the colours searched for in pictures.
const Px kConfetti[] = {{0, 198, 218}, {253, 237, 0}, {187, 0, 92}, {223, 162, 0}, {192, 204, 41}, {152, 82, 148}};

class ConfettiViewTest : public ControlTest {
 protected:
  // How many of the six colours show in the picture, each on at least a few pixels.
  static int coloursShown(const QImage& image) {
    int shown = 0;
    // Each comparison adds 1 or 0. Four near-exact pixels are enough, because pieces turn and
    // shrink, and their blended edges do not match.
    for (const Px& c : kConfetti) shown += countNear(image, image.rect(), c, 6) >= 4;
    return shown;
  }
};

// The confetti covers the whole window and is added last, so it lies on top of the button. Clicks
// must get past it both in the view's own hit test and in Qt's child lookup.
TEST_F(ConfettiViewTest, StartsInactiveWithSixColoursAndLetsEveryClickThrough) {
  platform::FlippedView window(Rect::make(0, 0, 300, 200));
  auto* button = new platform::View(Rect::make(100, 100, 80, 30));
  window.addSubview(button);
  auto* confetti = new ConfettiView(Rect::make(0, 0, 300, 200));
  window.addSubview(confetti);
  EXPECT_FALSE(confetti->isActive());
  EXPECT_FALSE(confetti->content());
  ASSERT_EQ(confetti->colors().size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const Color c = confetti->colors()[i];
    // Components run from 0 to 1, so they are scaled by 255 and rounded. Plain truncation could
    // land one below the expected value.
    EXPECT_THAT((Px{int(std::lround(c.red * 255)), int(std::lround(c.green * 255)), int(std::lround(c.blue * 255))}),
                IsPixel(kConfetti[i], 0));
  }
  EXPECT_TRUE(confetti->isFlipped());
  EXPECT_TRUE(confetti->layer()->masksToBounds());
  EXPECT_EQ(confetti->hitTest({150, 115}), nullptr);
  // Qt finds the button under the confetti, as a click would.
  EXPECT_EQ(window.childAt(140, 115), button);
  // Only the confetti lies at this point, so finding nothing shows that Qt skips it everywhere and
  // not just above the button.
  EXPECT_EQ(window.childAt(10, 10), nullptr);
}

TEST_F(ConfettiViewTest, StartBuildsTheCellsOnceFromTheColoursAndTheImage) {
  ConfettiView view(Rect::make(0, 0, 400, 300));
  // The view is laid out before start(), so that the emitter can be placed from the real bounds:
  // half of 400 across, at the top edge.
  view.layout();
  const auto image = piece();
  view.setContent(image);  // inactive: only stored
  EXPECT_FALSE(view.isActive());
  EXPECT_TRUE(view.emitterLayer()->emitterCells().empty());
  view.start();
  // The reference is used to the end of the test, across a restart, so the view must keep one
  // emitter layer and only exchange its cells.
  const auto& emitter = *view.emitterLayer();
  EXPECT_TRUE(view.isActive());
  EXPECT_EQ(emitter.superlayer(), view.layer().get());
  EXPECT_EQ(emitter.emitterPosition(), (platform::Point{200, 0}));
  EXPECT_EQ(emitter.emitterShape(), platform::EmitterLayer::Shape::Line);
  EXPECT_EQ(emitter.emitterSize(), (platform::Size{400, 1}));
  ASSERT_EQ(emitter.emitterCells().size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const platform::EmitterCell& c = emitter.emitterCells()[i];
    EXPECT_EQ(c.birthRate, 3);
    EXPECT_EQ(c.lifetime, 7);
    EXPECT_EQ(c.velocity, 175);
    // Speeds run from 175 - 40 = 135 to 175 + 40 = 215 points a second, the limits the falling
    // test below works with.
    EXPECT_EQ(c.velocityRange, 40);
    EXPECT_DOUBLE_EQ(c.emissionLongitude, std::numbers::pi);
    EXPECT_DOUBLE_EQ(c.emissionRange, std::numbers::pi / 4);
    EXPECT_EQ(c.spin, 1.75);
    EXPECT_EQ(c.spinRange, 2);
    EXPECT_EQ(c.scaleSpeed, -0.05);
    EXPECT_EQ(c.contentsScale, mainScaleFactor());
    EXPECT_EQ(c.contents, image);
    EXPECT_EQ(c.color, view.colors()[i]);
  }
  // A second start changes nothing; later colours wait for the next start.
  const std::size_t generations = emitter.generationCount();
  view.setColors({Color::rgb255(255, 0, 0)});
  view.start();
  EXPECT_EQ(emitter.generationCount(), generations);
  EXPECT_EQ(emitter.emitterCells().size(), 6u);
  // A new image restarts at once with it.
  const auto other = piece();
  // The restart also picks up the single colour stored earlier, which is why one cell is left
  // instead of six.
  view.setContent(other);
  EXPECT_TRUE(view.isActive());
  ASSERT_EQ(emitter.emitterCells().size(), 1u);
  EXPECT_EQ(emitter.emitterCells()[0].contents, other);
  // A resize widens the line at the next layout; the emitter stays where it was put.
  view.setFrameSize({600, 300});
  view.layout();
  EXPECT_EQ(emitter.emitterSize(), (platform::Size{600, 1}));
  // The emitter keeps x = 200 although the middle of the wider view is 300. Only the line's width
  // and the layer's frame follow the resize.
  EXPECT_EQ(emitter.emitterPosition(), (platform::Point{200, 0}));
  EXPECT_EQ(emitter.frame(), Rect::make(0, 0, 600, 300));
}

TEST_F(ConfettiViewTest, PiecesRainInTheirColoursAndStopFallingAfterStop) {
  ConfettiView view(Rect::make(0, 0, 400, 600));
  view.setContent(piece());
  view.layout();
  view.start();
  const double start = now();
  advance(2);
  QImage shown = picture(view);
  EXPECT_EQ(coloursShown(shown), 6) << "after 2 s every colour is on screen";
  // Everything below the top edge, falling: nothing above where the pieces can reach.
  const auto particles = view.emitterLayer()->particles(now());
  // Six cells at 3 pieces a second give 18, so 36 after 2 s. The margin of 6 leaves each cell one
  // piece early or late.
  EXPECT_NEAR(double(particles.size()), 36, 6);  // 18 a second
  for (const platform::Particle& p : particles) {
    // A spread of pi / 4 is pi / 8 to either side of straight down. The slowest piece thus falls
    // at least 135 x cos(pi / 8), about 125 points a second, and the fastest at most 215.
    EXPECT_GE(p.position.y, 135 * std::cos(std::numbers::pi / 8) * p.age - 1e-9);
    EXPECT_LE(p.position.y, 215 * p.age + 1e-9);
  }
  // With the view full: 18 pieces a second, each living 7 s.
  advance(6);
  // At 8 s the first pieces have expired, so the number has levelled off at 18 x 7 = 126.
  EXPECT_NEAR(double(view.emitterLayer()->particles(now()).size()), 126, 6);

  view.stop();
  EXPECT_FALSE(view.isActive());
  const double stopped = now();
  advance(3);
  // Three seconds after the stop no piece may be younger than 3 s, which would mean that it was
  // born after stop().
  for (const platform::Particle& p : view.emitterLayer()->particles(now())) EXPECT_GE(p.age, 3 - 1e-9);
  EXPECT_TRUE(view.layer()->hasRunningAnimations(now())) << "the last pieces still fly";
  // This completes the 7 s lifetime counted from the stop, so even the piece born last is gone.
  advance(4);
  EXPECT_TRUE(view.emitterLayer()->particles(now()).empty());
  EXPECT_FALSE(view.layer()->hasRunningAnimations(now())) << "no more frames once the last piece is gone";
  EXPECT_EQ(coloursShown(picture(view)), 0);
  (void)start;
  (void)stopped;

  // Started again: six new cells, pieces again.
  view.start();
  advance(1);
  EXPECT_EQ(view.emitterLayer()->emitterCells().size(), 6u);
  EXPECT_FALSE(view.emitterLayer()->particles(now()).empty());
}

// Particles are still simulated without an image, but since none can be seen the layer must not
// ask for frames, which would cost repaints for nothing.
TEST_F(ConfettiViewTest, WithoutAnImageTheEmitterRunsButNothingShowsOrRepaints) {
  ConfettiView view(Rect::make(0, 0, 200, 200));
  view.layout();
  view.start();
  advance(2);
  EXPECT_FALSE(view.emitterLayer()->particles(now()).empty());
  EXPECT_FALSE(view.layer()->hasRunningAnimations(now()));
  EXPECT_EQ(coloursShown(picture(view)), 0);
}

// Gradient text

class GradientTextTest : public ControlTest {
 protected:
  // The columns of the picture that have ink, and the ink's average colour in a column range.
  struct Ink {
    // Both stay -1 when no column has ink, which the tests use to recognise an empty picture.
    int left = -1, right = -1;
  };
  static Ink inkColumns(const QImage& image) {
    Ink ink;
    for (int x = 0; x < image.width(); ++x) {
      for (int y = 0; y < image.height(); ++y) {
        // Only nearly opaque pixels count, so faint glyph edges do not widen the range. One such
        // pixel settles the column, hence the break.
        if (image.pixelColor(x, y).alpha() > 200) {
          if (ink.left < 0) ink.left = x;
          ink.right = x;
          break;
        }
      }
    }
    return ink;
  }
  // The colour of the most opaque pixel in the columns [from, to].
  static Px solidIn(const QImage& image, int from, int to) {
    Px best{0, 0, 0, 0};
    for (int x = from; x <= to; ++x)
      for (int y = 0; y < image.height(); ++y) {
        Px p = pixel(image, x, y);
        // The strict comparison keeps the first of equally opaque pixels. With no ink in the range
        // the result stays fully transparent black.
        if (p.a > best.a) best = p;
      }
    return best;
  }
};

TEST_F(GradientTextTest, StartsEmptyInRedAndOrangeBoldAndShowsNothing) {
  GradientText text("", std::vector<Color>{Color::system("systemRedColor"), Color::system("systemOrangeColor")});
  EXPECT_EQ(text.text(), GradientText::defaultText());
  EXPECT_EQ(text.colors(), GradientText::defaultColors());
  EXPECT_EQ(text.font(), platform::Font::boldSystem(24));
  EXPECT_EQ(text.intrinsicContentSize(), (platform::Size{0, 0}));
  // The natural size of empty text is zero, so the view is given room first. Otherwise there would
  // be no picture area in which stray ink could show.
  text.setFrameSize({100, 40});
  const QImage image = picture(text);
  EXPECT_EQ(inkColumns(image).left, -1);
}

TEST_F(GradientTextTest, TheGlyphsAreFilledFromTheFirstColourOnTheLeftToTheLastOnTheRight) {
  // A gradient's colours in order, whatever its start and end.
  ColorGradient gradient(
      std::vector<Color>{Color::rgb255(255, 0, 0), Color::rgb255(0, 255, 0), Color::rgb255(0, 0, 255)});
  // Start and end are white, a colour not in the list, so text filled from them instead of from
  // the listed colours would fail the checks below.
  gradient.start = Color::rgb255(255, 255, 255);
  gradient.end = Color::rgb255(255, 255, 255);
  GradientText text("IIIIIIIIIIIIIIIIIIII", gradient, platform::Font::boldSystem(40));
  EXPECT_EQ(text.colors(), gradient.mColors);
  const platform::Size natural = text.intrinsicContentSize();
  EXPECT_EQ(text.frame().size, natural) << "sized to the text";
  text.setFrameSize({natural.width + 100, natural.height + 20});  // more room: the text stays in the middle
  const QImage image = picture(text);
  const Ink ink = inkColumns(image);
  ASSERT_GT(ink.right - ink.left, 60);
  EXPECT_NEAR((ink.left + ink.right) / 2.0, image.width() / 2.0, 4) << "centred";
  const Px left = solidIn(image, ink.left, ink.left + 6);
  // The middle sample is 17 columns wide, so that it meets a stroke and not just the gap between
  // two letters.
  const Px middle = solidIn(image, (ink.left + ink.right) / 2 - 8, (ink.left + ink.right) / 2 + 8);
  const Px right = solidIn(image, ink.right - 6, ink.right);
  EXPECT_GT(left.r, 150) << left;
  EXPECT_LT(left.b, 100) << left;
  EXPECT_GT(middle.g, 180) << middle;
  EXPECT_GT(right.b, 150) << right;
  EXPECT_LT(right.r, 100) << right;

  // One colour fills flat.
  text.setColors({Color::rgb255(10, 120, 200)});
  // Neither text nor frame has changed, so the ink columns found in the first picture still hold.
  const QImage flat = picture(text);
  EXPECT_THAT(solidIn(flat, ink.left, ink.left + 6), IsPixel(Px{10, 120, 200}, 3));
  EXPECT_THAT(solidIn(flat, ink.right - 6, ink.right), IsPixel(Px{10, 120, 200}, 3));
  // No colours: nothing.
  text.setColors({});
  EXPECT_EQ(inkColumns(picture(text)).left, -1);
}

TEST_F(GradientTextTest, LinesAreCentredOneUnderTheOtherAtTheTextsNaturalWidth) {
  testing_support::ScopedFakeTextMeasurer fake;
  GradientText text("WWWWWWWW\nWW", std::vector<Color>{Color::rgb255(0, 0, 0)}, platform::Font::system(20));
  // Eight characters of 10 points, two lines of 20.
  EXPECT_EQ(text.intrinsicContentSize(), (platform::Size{80, 40}));
  ASSERT_EQ(text.lines().size(), 2u);
  EXPECT_EQ(text.lines()[1].width, 20);
  text.setFrameSize({200, 100});
  // Centred both ways: (200 - 80) / 2 = 60 and (100 - 40) / 2 = 30. The text keeps its natural
  // size in the larger frame.
  EXPECT_EQ(text.textRect(), Rect::make(60, 30, 80, 40));
  text.setText("");
  EXPECT_EQ(text.intrinsicContentSize(), (platform::Size{0, 0}));
}

TEST_F(GradientTextTest, TheShorterLineIsDrawnInTheMiddle) {
  GradientText text("IIIIIIIIIIII\nII", std::vector<Color>{Color::rgb255(0, 0, 0)}, platform::Font::boldSystem(30));
  const QImage image = picture(text);
  // The view has its natural height of two lines, so cutting the picture in half puts one line in
  // each part.
  const int half = image.height() / 2;
  const QImage top = image.copy(0, 0, image.width(), half), bottom = image.copy(0, half, image.width(), half);
  const Ink first = inkColumns(top), second = inkColumns(bottom);
  ASSERT_GE(first.left, 0);
  ASSERT_GE(second.left, 0);
  // Left-aligned lines would start at the same column. The later start rules that out, and the
  // matching middles show that the short line is centred and not pushed right.
  EXPECT_GT(second.left, first.left + 10);
  EXPECT_NEAR((second.left + second.right) / 2.0, (first.left + first.right) / 2.0, 3);
}

}  // namespace
