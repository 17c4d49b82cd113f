#include "platform/ui/PaintBands.h"

#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace platform {
namespace {

constexpr int kBandRows = 24;

bool finite(const QRectF& r) {
  return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) && std::isfinite(r.bottom());
}

// The rectangle of one subpath given as its corner points (the start and the
// points of three or four lines), when its edges run alternately along the
// two axes and it encloses some area.
std::optional<QRectF> rectangleOf(const Point* p, int count) {
  if (count == 5 && p[4] != p[0]) return std::nullopt;
  if (count != 4 && count != 5) return std::nullopt;
  const bool horizontalFirst = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  const bool verticalFirst = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  if (!horizontalFirst && !verticalFirst) return std::nullopt;
  QRectF r = QRectF(QPointF(p[0].x, p[0].y), QPointF(p[2].x, p[2].y)).normalized();
  if (!(r.width() > 0) || !(r.height() > 0) || !finite(r)) return std::nullopt;
  return r;
}

// True when no two rectangles overlap or touch; false also when checking
// would take more than a few comparisons per rectangle.
bool separate(const std::vector<QRectF>& rects) {
  std::vector<std::size_t> order(rects.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rects[a].left() < rects[b].left(); });
  std::size_t budget = 64 * rects.size() + 64;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const QRectF& a = rects[order[i]];
    for (std::size_t j = i + 1; j < order.size() && rects[order[j]].left() <= a.right(); ++j) {
      if (budget-- == 0) return false;
      const QRectF& b = rects[order[j]];
      if (b.top() <= a.bottom() && a.top() <= b.bottom()) return false;
    }
  }
  return true;
}

}  // namespace

void paintInBands(QPainter& painter, const QRectF& localBounds, bool translucent,
                  const std::function<void(const QRectF* band)>& paint) {
  const QTransform& transform = painter.transform();
  const QRectF shape = transform.mapRect(localBounds);
  if (!translucent || transform.isRotating() || !transform.isInvertible() || !finite(shape)) {
    paint(nullptr);
    return;
  }
  // Only the part of the shape on the device is painted, band by band.
  const QPaintDevice* device = painter.device();
  const double width = device->width(), height = device->height();
  if (shape.right() < 0 || shape.left() > width || shape.bottom() < 0 || shape.top() > height) return;
  const double left = std::max(shape.left(), 0.0) - 2;
  const double right = std::min(shape.right(), width) + 2;
  const double top = std::max(shape.top(), 0.0);
  const double bottom = std::min(shape.bottom(), height);
  if (bottom - top <= kBandRows) {
    paint(nullptr);
    return;
  }
  const QTransform toLocal = transform.inverted();
  for (double y = std::floor(top); y < bottom; y += kBandRows) {
    painter.save();
    const QRectF band = toLocal.mapRect(QRectF(left, y, right - left, kBandRows));
    painter.setClipRect(band, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    paint(&band);
    painter.restore();
  }
}

std::optional<std::vector<QRectF>> separateRectangles(const Path& path) {
  std::vector<QRectF> rects;
  const auto& elements = path.elements();
  std::size_t i = 0;
  while (i < elements.size()) {
    if (elements[i].type != Path::ElementType::MoveTo) return std::nullopt;
    Point corners[5];
    int count = 0;
    corners[count++] = elements[i++].points[0];
    while (i < elements.size() && elements[i].type == Path::ElementType::LineTo) {
      if (count == 5) return std::nullopt;
      corners[count++] = elements[i++].points[0];
    }
    if (i < elements.size() && elements[i].type == Path::ElementType::ClosePath) ++i;
    auto rect = rectangleOf(corners, count);
    if (!rect) return std::nullopt;
    rects.push_back(*rect);
  }
  if (rects.empty() || (rects.size() > 1 && !separate(rects))) return std::nullopt;
  return rects;
}

void fillRectangles(QPainter& painter, const std::vector<QRectF>& rects, const QBrush& brush, bool translucent) {
  QRectF all;
  for (const QRectF& r : rects) all = all.united(r);
  paintInBands(painter, all, translucent, [&](const QRectF* band) {
    for (const QRectF& r : rects) {
      if (!band || r.intersects(*band)) painter.fillRect(r, brush);
    }
  });
}

}  // namespace platform
