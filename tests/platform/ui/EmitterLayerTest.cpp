#include <gmock/gmock.h>

#include <QImage>
#include <cmath>
#include <numbers>

#include "platform/ui/EmitterLayer.h"
#include "platform/ui/LayerRenderer.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using namespace platform;

// A white square piece, 10 x 10 points.
ImageRef whiteSquare() {
  return Image::fromSvg(
      "square",
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="#fff"/></svg>)",
      false);
}

class EmitterLayerTest : public testing::Test {
 protected:
  // A 200 x 200 layer whose particle space runs top-down (y = 0 at the top row).
  std::shared_ptr<EmitterLayer> emitter() {
    auto layer = EmitterLayer::make();
    layer->setBounds(Rect::make(0, 0, 200, 200));
    layer->setGeometryFlipped(true);
    return layer;
  }
  // One falling kind of particle from a point: 2 a second, 3 s of life,
  // 100 points a second straight down, turning 1 radian a second,
  // shrinking by 0.1 a second, no ranges.
  static EmitterCell falling() {
    EmitterCell cell;
    cell.birthRate = 2;
    cell.lifetime = 3;
    cell.velocity = 100;
    cell.emissionLongitude = std::numbers::pi;
    cell.spin = 1;
    cell.scaleSpeed = -0.1;
    cell.color = Color::rgba(1, 0, 0, 1);
    cell.contents = whiteSquare();
    return cell;
  }
  double now() { return time_.clock().monotonic(); }

  QApplication& app_ = testing_support::qtApplication();
  testing_support::VirtualTimeEnvironment time_;
};

TEST_F(EmitterLayerTest, EachParticleIsAFunctionOfItsAgeAndOnlyTheLivingAreShown) {
  auto layer = emitter();
  layer->setEmitterPosition({50, 0});
  const double begin = now();
  layer->setEmitterCells({falling()});
  EXPECT_TRUE(layer->particles(begin).empty());
  for (double at : {0.2, 1.0, 2.75, 10.0}) {
    const auto particles = layer->particles(begin + at);
    // Two births a second, each living 3 s.
    const double expected = std::min(at, 3.0) * 2;
    EXPECT_NEAR(double(particles.size()), expected, 1.0) << at;
    for (const Particle& p : particles) {
      EXPECT_GE(p.age, 0);
      EXPECT_LT(p.age, 3);
      EXPECT_NEAR(p.position.x, 50, 1e-9);
      EXPECT_NEAR(p.position.y, 100 * p.age, 1e-9);  // down, in a straight line
      EXPECT_NEAR(p.angle, p.age, 1e-9);
      EXPECT_NEAR(p.scale, 1 - 0.1 * p.age, 1e-9);
      EXPECT_EQ(p.opacity, 1);
    }
    // Births half a second apart, in birth order.
    for (std::size_t i = 1; i < particles.size(); ++i) {
      EXPECT_NEAR(particles[i - 1].age - particles[i].age, 0.5, 1e-9);
      EXPECT_EQ(particles[i].birthIndex, particles[i - 1].birthIndex + 1);
    }
  }
  EXPECT_TRUE(layer->hasRunningAnimations(begin + 1000));  // still emitting
}

TEST_F(EmitterLayerTest, RangesSpreadParticlesAlongTheLineTheSameWayForTheSameSeed) {
  auto make = [&](std::uint32_t seed) {
    auto layer = emitter();
    layer->setSeed(seed);
    layer->setEmitterShape(EmitterLayer::Shape::Line);
    layer->setEmitterPosition({100, 20});
    layer->setEmitterSize({160, 1});
    EmitterCell cell = falling();
    cell.birthRate = 50;
    cell.velocityRange = 40;
    cell.emissionRange = std::numbers::pi / 2;
    cell.spinRange = 2;
    layer->setEmitterCells({cell});
    return layer;
  };
  auto a = make(7), b = make(7), c = make(8);
  const double at = now() + 1;
  const auto pa = a->particles(at), pb = b->particles(at), pc = c->particles(at);
  ASSERT_GT(pa.size(), 40u);
  ASSERT_EQ(pa.size(), pb.size());
  int differ = 0;
  for (std::size_t i = 0; i < pa.size(); ++i) {
    EXPECT_EQ(pa[i].position, pb[i].position);
    if (i < pc.size()) differ += pa[i].position != pc[i].position;
    const Particle& p = pa[i];
    // At most 45 degrees either side of straight down at 60 to 140 points a
    // second, turning at -1 to 3 radians a second.
    const double dy = p.position.y - 20;
    EXPECT_LE(dy, 140 * p.age + 1e-9);
    EXPECT_GE(dy, 60 * p.age * std::cos(std::numbers::pi / 4) - 1e-9);
    EXPECT_LE(std::fabs(p.position.x - 100), 80 + dy + 1e-9);
    EXPECT_LE(std::fabs(p.angle - p.age), 2 * p.age + 1e-9);
  }
  EXPECT_GT(differ, int(pa.size()) / 2) << "another seed, other particles";
  // The youngest ones are still near the line: spread over its width.
  double youngLeft = 1e9, youngRight = -1e9;
  for (const Particle& p : pa) {
    if (p.age < 0.05) {
      youngLeft = std::min(youngLeft, p.position.x);
      youngRight = std::max(youngRight, p.position.x);
    }
  }
  EXPECT_GE(youngLeft, 20 - 10);
  EXPECT_LE(youngRight, 180 + 10);
}

TEST_F(EmitterLayerTest, AStoppedEmitterLetsItsParticlesFinishThenStopsAnimating) {
  auto layer = emitter();
  layer->setEmitterPosition({50, 0});
  layer->setEmitterCells({falling()});
  time_.advance(5);
  const double stop = now();
  const auto before = layer->particles(stop);
  layer->setBirthRate(0);
  // The same particles fly on; none is born after the stop.
  const auto later = layer->particles(stop + 1);
  ASSERT_FALSE(later.empty());
  EXPECT_LT(later.size(), before.size());
  for (const Particle& p : later) {
    EXPECT_GE(p.age, 1 - 1e-9) << "born after the stop";
    EXPECT_NEAR(p.position.y, 100 * p.age, 1e-9);
  }
  EXPECT_TRUE(layer->hasRunningAnimations(stop + 2.9));
  EXPECT_TRUE(layer->particles(stop + 3).empty());
  EXPECT_FALSE(layer->hasRunningAnimations(stop + 3));
  // Stopped and started again many times: spent generations do not pile up.
  for (int i = 0; i < 20; ++i) {
    time_.advance(4);
    layer->setBirthRate(1);
    layer->setBirthRate(0);
  }
  EXPECT_LE(layer->generationCount(), 1u);
}

TEST_F(EmitterLayerTest, ParticlesBornBeforeAChangeKeepWhereTheyWereBorn) {
  auto layer = emitter();
  layer->setEmitterPosition({50, 0});
  layer->setEmitterCells({falling()});
  time_.advance(1);
  layer->setEmitterPosition({150, 0});
  const auto after = layer->particles(now() + 1);
  int old = 0, young = 0;
  for (const Particle& p : after) {
    const bool bornBefore = p.age > 1;
    EXPECT_NEAR(p.position.x, bornBefore ? 50 : 150, 1e-9) << p.age;
    (bornBefore ? old : young)++;
  }
  EXPECT_GE(old, 1);
  EXPECT_GE(young, 1);
}

TEST_F(EmitterLayerTest, TheImageIsTintedTurnedAndShrunkWhereTheParticleIs) {
  auto layer = emitter();
  layer->setEmitterPosition({100, 0});
  EmitterCell cell = falling();
  cell.spin = std::numbers::pi / 4;  // 45 degrees a second
  cell.scaleSpeed = 0;
  cell.scale = 2;  // 20 x 20 points
  cell.color = Color::rgba(0, 0.5, 1, 1);
  layer->setEmitterCells({cell});
  const double at = now() + 1.6;
  const auto particles = layer->particles(at);
  ASSERT_FALSE(particles.empty());
  const Particle& p = particles.front();
  ASSERT_GT(p.angle, 0.5);  // turned visibly
  const QImage image = LayerRenderer::renderToImage(*layer, 1, std::nullopt, at);
  const QColor centre = image.pixelColor(int(p.position.x), int(p.position.y));
  EXPECT_NEAR(centre.red(), 0, 2);
  EXPECT_NEAR(centre.green(), 128, 2);
  EXPECT_NEAR(centre.blue(), 255, 2);
  // Points around the centre lie inside the turned 20 x 20 square (a positive
  // angle turns +x towards +y, here downward) or outside it.
  int checked = 0;
  for (int dy = -16; dy <= 16; dy += 2) {
    for (int dx = -16; dx <= 16; dx += 2) {
      const double px = std::floor(p.position.x) + dx + 0.5 - p.position.x;
      const double py = std::floor(p.position.y) + dy + 0.5 - p.position.y;
      const double u = px * std::cos(p.angle) + py * std::sin(p.angle);
      const double v = -px * std::sin(p.angle) + py * std::cos(p.angle);
      const double reach = std::max(std::fabs(u), std::fabs(v));
      const int alpha =
          image.pixelColor(int(std::floor(p.position.x)) + dx, int(std::floor(p.position.y)) + dy).alpha();
      if (reach < 8.5) {
        EXPECT_EQ(alpha, 255) << dx << ", " << dy;
        ++checked;
      } else if (reach > 11.5) {
        EXPECT_EQ(alpha, 0) << dx << ", " << dy;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 200);
}

TEST_F(EmitterLayerTest, WithoutAnImageNothingIsDrawnAndNoFrameIsAskedFor) {
  auto layer = emitter();
  EmitterCell cell = falling();
  cell.contents = nullptr;
  layer->setEmitterCells({cell});
  EXPECT_FALSE(layer->particles(now() + 2).empty());  // the emitter runs
  EXPECT_FALSE(layer->hasRunningAnimations(now() + 2));
  const QImage image = LayerRenderer::renderToImage(*layer, 1, std::nullopt, now() + 2);
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) ASSERT_EQ(image.pixelColor(x, y).alpha(), 0);
  // Rates, lifetimes or values that are not numbers emit nothing.
  for (double bad : {std::nan(""), -1.0, std::numeric_limits<double>::infinity()}) {
    EmitterCell odd = falling();
    odd.birthRate = bad;
    layer->setEmitterCells({odd});
    EXPECT_TRUE(layer->particles(now() + 1).empty()) << bad;
  }
  EmitterCell fast = falling();
  fast.birthRate = 1e12;
  layer->setEmitterCells({fast});
  EXPECT_EQ(std::int64_t(layer->particles(now() + 1).size()), EmitterLayer::maxParticlesPerCell);
}

}  // namespace
