#pragma once
// A particle emitter layer: cells describe kinds of particle (birth rate,
// lifetime, velocity, direction, spin, shrink, tint, image), the layer where
// and how strongly they are born. Particles are not stored: each one is a
// pure function of its cell, its birth index and the layer's seed, so the
// particles of any moment can be computed (and tests can ask for exact
// moments on virtual time).
//
// Emission runs in generations. Setting the cells, the emitter's position,
// size or shape, its birth rate or lifetime ends the current generation at
// that moment (no more births in it; its particles fly on with what they were
// born with) and starts a new one with the new settings. A birth rate of 0
// stops emission: what is in flight finishes its life.
//
// Each particle, at age a (0 <= a < its lifetime):
// - is born at a point of the emitter's shape: Point at emitterPosition;
//   Line along a horizontal line emitterSize.width wide centred there;
//   Rectangle and Cuboid inside emitterSize centred there; Circle and Sphere
//   inside a disc of radius emitterSize.width / 2;
// - flies in a straight line (plus half the acceleration times a squared) at
//   its velocity in the direction of its longitude: 0 points towards
//   negative y, pi/2 towards positive x, pi towards positive y (in a flipped
//   layer: up, right, down). The direction varies by up to half the
//   emission range either side;
// - turns by its spin times a (radians; positive turns from +x towards +y);
// - is drawn at scale + scaleSpeed * a (not at all once that is 0 or less),
//   with opacity color.alpha + alphaSpeed * a (kept within 0...1);
// - shows the cell's image, its size in points times the scale, centred on
//   the particle, each pixel multiplied by the cell's colour (a white image
//   takes the colour).
// Ranges (velocity, lifetime, spin, scale) vary a value by up to the range
// either way, uniformly; the random numbers come from a generator keyed by
// the seed, the generation, the cell and the birth index, so a moment
// always shows the same particles. Birth k of a cell with rate r (times the
// layer's birthRate) happens at start + (k + phase) / r, the phase a fixed
// random fraction of the cell; lifetimes are multiplied by the layer's
// lifetime.
//
// Particles are drawn in the layer's sublayer space (flipped with
// geometryFlipped), below the sublayers. The layer counts as animating
// (a view keeps repainting) while any particle with an image may be alive;
// a cell without an image emits nothing visible and costs no frames.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Image.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"

class QPainter;

namespace platform {

struct EmitterCell {
  std::string name;
  double birthRate = 0;  // particles per second
  double lifetime = 0;   // seconds
  double lifetimeRange = 0;
  double velocity = 0;  // points per second
  double velocityRange = 0;
  double xAcceleration = 0;  // points per second squared
  double yAcceleration = 0;
  double emissionLongitude = 0;  // radians, see above
  double emissionRange = 0;      // the full opening of the cone of directions
  double spin = 0;               // radians per second
  double spinRange = 0;
  double scale = 1;
  double scaleRange = 0;
  double scaleSpeed = 0;  // per second
  double alphaSpeed = 0;  // per second
  // Pixels per point of the image's picture (sharper on a high-resolution screen).
  double contentsScale = 1;
  Color color = Color::rgba(1, 1, 1, 1);
  ImageRef contents;
};

// One particle at a moment.
struct Particle {
  const EmitterCell* cell = nullptr;  // valid until the layer's settings change
  std::size_t cellIndex = 0;
  std::int64_t birthIndex = 0;
  double age = 0;
  Point position;
  double angle = 0;  // radians
  double scale = 1;
  double opacity = 1;
};

class EmitterLayer : public Layer {
 public:
  enum class Shape { Point, Line, Rectangle, Cuboid, Circle, Sphere };
  enum class Mode { Points, Outline, Surface, Volume };
  enum class RenderMode { Unordered, OldestFirst, OldestLast, BackToFront, Additive };

  static std::shared_ptr<EmitterLayer> make() { return std::shared_ptr<EmitterLayer>(new EmitterLayer()); }

  const Point& emitterPosition() const { return emitterPosition_; }
  void setEmitterPosition(Point position);
  const Size& emitterSize() const { return emitterSize_; }
  void setEmitterSize(Size size);
  Shape emitterShape() const { return emitterShape_; }
  void setEmitterShape(Shape shape);
  // Kept for callers; every mode emits from the whole shape.
  Mode emitterMode() const { return emitterMode_; }
  void setEmitterMode(Mode mode) { emitterMode_ = mode; }
  // Kept for callers; particles are drawn oldest first.
  RenderMode renderMode() const { return renderMode_; }
  void setRenderMode(RenderMode mode) { renderMode_ = mode; }
  // Multiplies every cell's birth rate (0 stops emission).
  double birthRate() const { return birthRate_; }
  void setBirthRate(double rate);
  // Multiplies every cell's lifetime.
  double lifetime() const { return lifetime_; }
  void setLifetime(double lifetime);
  std::uint32_t seed() const { return seed_; }
  void setSeed(std::uint32_t seed);
  const std::vector<EmitterCell>& emitterCells() const { return emitterCells_; }
  void setEmitterCells(std::vector<EmitterCell> cells);

  // The particles alive at the moment (born at or before it), generation by
  // generation, each cell's in birth order. A cell shows at most
  // maxParticlesPerCell of them (the youngest).
  static constexpr std::int64_t maxParticlesPerCell = 10000;
  std::vector<Particle> particles(double time) const;
  // Whether a particle with an image may be alive at the moment or later
  // (always while such a cell is emitting).
  bool hasLiveContent(double time) const override;
  // Generations whose particles may still live (for tests: stopping and
  // restarting must not pile them up).
  std::size_t generationCount() const { return generations_.size(); }

 protected:
  EmitterLayer();

 private:
  struct Generation {
    std::uint64_t serial = 0;
    std::vector<EmitterCell> cells;
    Point position;
    Size size;
    Shape shape = Shape::Point;
    double birthRate = 1;
    double lifetime = 1;
    std::uint32_t seed = 0;
    double begin = 0;
    double end = 0;  // infinity while emitting
  };
  // Ends the current generation now and starts one with the settings.
  void restartEmission();
  // Sets a setting; a new value restarts the emission.
  template <typename T>
  void replaceSetting(T& setting, T value);
  // The moment after which no particle of the generation with an image lives.
  static double lastVisibleDeath(const Generation& g);

  Point emitterPosition_;
  Size emitterSize_;
  Shape emitterShape_ = Shape::Point;
  Mode emitterMode_ = Mode::Volume;
  RenderMode renderMode_ = RenderMode::Unordered;
  double birthRate_ = 1;
  double lifetime_ = 1;
  std::uint32_t seed_ = 0;
  std::vector<EmitterCell> emitterCells_;
  std::vector<Generation> generations_;
  std::uint64_t nextSerial_ = 0;
};

// Draws the layer's particles at the moment into the painter's current space
// (the layer's sublayer space). Each cell's tinted picture is made once and
// kept while its image lives.
void drawParticles(QPainter& painter, const EmitterLayer& layer, double time);

}  // namespace platform
