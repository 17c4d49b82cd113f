#include "platform/ui/EmitterLayer.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/core/Clock.h"
#include "platform/ui/PictureCache.h"
#include "platform/ui/QtConvert.h"

namespace platform {
namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();
// Clear pixels around a particle's picture.
constexpr int kPadding = 1;

// The random draws of one particle, by slot.
enum Slot : std::uint64_t { Phase, Place, PlaceAcross, Lifetime, Velocity, Direction, Spin, Scale };

std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// A uniform number in [0, 1) for one draw of one particle.
double unit(std::uint32_t seed, std::uint64_t generation, std::size_t cell, std::int64_t birth, Slot slot) {
  std::uint64_t h = mix(seed);
  h = mix(h ^ generation);
  h = mix(h ^ cell);
  h = mix(h ^ static_cast<std::uint64_t>(birth));
  h = mix(h ^ slot);
  return double(h >> 11) * 0x1.0p-53;
}

// Uniform in [-1, 1).
double spread(std::uint32_t seed, std::uint64_t generation, std::size_t cell, std::int64_t birth, Slot slot) {
  return 2 * unit(seed, generation, cell, birth, slot) - 1;
}

// A birth index from a count of births, kept where it converts safely.
std::int64_t birthIndex(double births) { return static_cast<std::int64_t>(std::clamp(births, -1.0, 1e15)); }

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Births per second of a cell in a generation; 0 when it emits nothing.
double rateOf(const EmitterCell& cell, double layerRate) {
  double r = cell.birthRate * layerRate;
  return std::isfinite(r) && r > 0 ? r : 0.0;
}

// The longest life a particle of the cell can have.
double longestLife(const EmitterCell& cell, double layerLifetime) {
  double l = (cell.lifetime + std::fabs(cell.lifetimeRange)) * layerLifetime;
  return std::isfinite(l) && l > 0 ? l : 0.0;
}

}  // namespace

EmitterLayer::EmitterLayer() = default;

template <typename T>
void EmitterLayer::replaceSetting(T& setting, T value) {
  if (setting == value) return;
  setting = std::move(value);
  restartEmission();
}

void EmitterLayer::setEmitterPosition(Point position) { replaceSetting(emitterPosition_, position); }
void EmitterLayer::setEmitterSize(Size size) { replaceSetting(emitterSize_, size); }
void EmitterLayer::setEmitterShape(Shape shape) { replaceSetting(emitterShape_, shape); }
void EmitterLayer::setBirthRate(double rate) { replaceSetting(birthRate_, rate); }
void EmitterLayer::setLifetime(double lifetime) { replaceSetting(lifetime_, lifetime); }
void EmitterLayer::setSeed(std::uint32_t seed) { replaceSetting(seed_, seed); }
void EmitterLayer::setEmitterCells(std::vector<EmitterCell> cells) {
  emitterCells_ = std::move(cells);
  restartEmission();
}

double EmitterLayer::lastVisibleDeath(const Generation& g) {
  double last = -kForever;
  for (const EmitterCell& cell : g.cells) {
    if (!cell.contents || rateOf(cell, g.birthRate) == 0) continue;
    double life = longestLife(cell, g.lifetime);
    if (life > 0) last = std::max(last, g.end + life);
  }
  return last;
}

void EmitterLayer::restartEmission() {
  const double now = clock().monotonic();
  if (!generations_.empty() && generations_.back().end == kForever) generations_.back().end = now;
  // Generations whose particles are all gone (or that never showed any) go.
  std::erase_if(generations_, [&](const Generation& g) { return !(lastVisibleDeath(g) > now); });
  Generation next;
  next.serial = nextSerial_++;
  next.cells = emitterCells_;
  next.position = emitterPosition_;
  next.size = emitterSize_;
  next.shape = emitterShape_;
  next.birthRate = birthRate_;
  next.lifetime = lifetime_;
  next.seed = seed_;
  next.begin = now;
  next.end = kForever;
  bool emits = false;
  for (const EmitterCell& cell : next.cells) emits = emits || (rateOf(cell, next.birthRate) > 0);
  if (emits) generations_.push_back(std::move(next));
  changed();
}

bool EmitterLayer::hasLiveContent(double time) const {
  for (const Generation& g : generations_) {
    if (time < lastVisibleDeath(g)) return true;
  }
  return false;
}

std::vector<Particle> EmitterLayer::particles(double time) const {
  std::vector<Particle> out;
  for (const Generation& g : generations_) {
    if (!(time >= g.begin)) continue;
    for (std::size_t c = 0; c < g.cells.size(); ++c) {
      const EmitterCell& cell = g.cells[c];
      const double rate = rateOf(cell, g.birthRate);
      const double longest = longestLife(cell, g.lifetime);
      if (rate == 0 || longest == 0) continue;
      const double phase = unit(g.seed, g.serial, c, -1, Phase);
      // Births k at begin + (k + phase) / rate, before the end and not after now.
      const double last = std::min(time, g.end);
      std::int64_t newest = birthIndex(std::floor((last - g.begin) * rate - phase));
      if (last == g.end && g.begin + (double(newest) + phase) / rate >= g.end) --newest;
      std::int64_t oldest = std::max<std::int64_t>(0, birthIndex(std::ceil((time - longest - g.begin) * rate - phase)));
      if (newest < oldest) continue;
      oldest = std::max(oldest, newest - maxParticlesPerCell + 1);
      for (std::int64_t k = oldest; k <= newest; ++k) {
        const double born = g.begin + (double(k) + phase) / rate;
        const double age = time - born;
        const double life =
            (cell.lifetime + cell.lifetimeRange * spread(g.seed, g.serial, c, k, Lifetime)) * g.lifetime;
        if (!(age >= 0) || !(age < life)) continue;
        Particle p;
        p.cell = &cell;
        p.cellIndex = c;
        p.birthIndex = k;
        p.age = age;
        // Where on the shape it was born.
        const double u = unit(g.seed, g.serial, c, k, Place), v = unit(g.seed, g.serial, c, k, PlaceAcross);
        Point start = g.position;
        switch (g.shape) {
          case Shape::Point:
            break;
          case Shape::Line:
            start.x += (u - 0.5) * g.size.width;
            break;
          case Shape::Rectangle:
          case Shape::Cuboid:
            start.x += (u - 0.5) * g.size.width;
            start.y += (v - 0.5) * g.size.height;
            break;
          case Shape::Circle:
          case Shape::Sphere: {
            const double r = g.size.width / 2 * std::sqrt(u), a = 2 * std::numbers::pi * v;
            start.x += r * std::cos(a);
            start.y += r * std::sin(a);
            break;
          }
        }
        const double speed = cell.velocity + cell.velocityRange * spread(g.seed, g.serial, c, k, Velocity);
        const double direction =
            cell.emissionLongitude + cell.emissionRange / 2 * spread(g.seed, g.serial, c, k, Direction);
        p.position = {start.x + std::sin(direction) * speed * age + cell.xAcceleration * age * age / 2,
                      start.y - std::cos(direction) * speed * age + cell.yAcceleration * age * age / 2};
        p.angle = (cell.spin + cell.spinRange * spread(g.seed, g.serial, c, k, Spin)) * age;
        p.scale = cell.scale + cell.scaleRange * spread(g.seed, g.serial, c, k, Scale) + cell.scaleSpeed * age;
        p.opacity = std::clamp(finiteOr(cell.color.alpha + cell.alphaSpeed * age, 0), 0.0, 1.0);
        if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y) || !std::isfinite(p.angle) ||
            !std::isfinite(p.scale)) {
          continue;
        }
        out.push_back(p);
      }
    }
  }
  return out;
}

void drawParticles(QPainter& painter, const EmitterLayer& layer, double time) {
  const std::vector<Particle> particles = layer.particles(time);
  if (particles.empty()) return;
  const QTransform base = painter.worldTransform();
  const double deviceScale = std::sqrt(std::fabs(base.determinant())) * painter.device()->devicePixelRatioF();
  // A y-up space would show the pictures upside down.
  const double upright = base.determinant() < 0 ? -1 : 1;
  const double baseOpacity = painter.opacity();
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const EmitterCell* cell = nullptr;
  QImage picture;
  int pixelWidth = 0, pixelHeight = 0;
  // Turned pictures are drawn without antialiasing (an antialiased turned
  // edge is many pixel runs a row, which Qt hands to its thread pool); the
  // clear border of the picture gives the edges their softness instead.
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const Particle& p : particles) {
    if (!p.cell->contents || !(p.scale > 0) || !(p.opacity > 0)) continue;
    const Image& image = *p.cell->contents;
    // A piece is a small picture: one of no size or of thousands of points is not drawn.
    if (!(image.width() > 0) || !(image.height() > 0) || image.width() > 2048 || image.height() > 2048) continue;
    if (p.cell != cell) {
      cell = p.cell;
      // Sharp at the largest size a particle of the cell starts at.
      const double largest = std::max(1.0, std::fabs(cell->scale) + std::fabs(cell->scaleRange));
      const double density =
          std::clamp(std::max(finiteOr(deviceScale, 1), finiteOr(cell->contentsScale, 1)) * largest, 0.25, 8.0);
      // The colour's alpha goes into the opacity.
      pixelWidth = int(std::ceil(image.width() * density));
      pixelHeight = int(std::ceil(image.height() * density));
      picture = cachedPicture(cell->contents, pixelWidth, pixelHeight, toQColor(cell->color), kPadding);
    }
    if (picture.isNull()) continue;
    QTransform local;
    local.translate(p.position.x, p.position.y);
    local.rotateRadians(p.angle);
    local.scale(p.scale, p.scale * upright);
    painter.setWorldTransform(local * base);
    painter.setOpacity(baseOpacity * p.opacity);
    // The picture with its border: the image's rectangle grown by the border's share.
    const double bw = image.width() * kPadding / pixelWidth, bh = image.height() * kPadding / pixelHeight;
    painter.drawImage(
        QRectF(-image.width() / 2 - bw, -image.height() / 2 - bh, image.width() + 2 * bw, image.height() + 2 * bh),
        picture);
  }
  painter.restore();
}

}  // namespace platform
