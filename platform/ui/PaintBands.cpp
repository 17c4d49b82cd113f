#include "platform/ui/PaintBands.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPathStroker>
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
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return rects[a].left() < rects[b].left(); });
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

// The device rows a translucent shape is painted in, band by band: absent
// when it is painted whole (opaque, short, turned by the transform); empty
// when it misses the device.
struct Rows {
  QTransform toDevice;
  double left = 0, right = 0, top = 0, bottom = 0;
};
std::optional<Rows> bandRows(const QPainter& painter, const QRectF& localBounds, bool translucent) {
  // Rows are counted on the device, where a high-resolution picture has more
  // of them than points.
  Rows rows{painter.deviceTransform()};
  const QRectF shape = rows.toDevice.mapRect(localBounds);
  if (!translucent || rows.toDevice.isRotating() || !rows.toDevice.isInvertible() || !finite(shape)) {
    return std::nullopt;
  }
  // Only the part of the shape on the device is painted: the device the
  // engine paints on (a widget rendered into a picture paints on the
  // picture). A device may give its size in points or in pixels: the larger
  // reading covers it either way.
  const QPaintEngine* engine = painter.paintEngine();
  const QPaintDevice* device = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
  const double ratio = std::max(1.0, device->devicePixelRatioF());
  const double width = device->width() * ratio, height = device->height() * ratio;
  if (shape.right() < 0 || shape.left() > width || shape.bottom() < 0 || shape.top() > height) return rows;
  rows.left = std::max(shape.left(), 0.0) - 2;
  rows.right = std::min(shape.right(), width) + 2;
  rows.top = std::floor(std::max(shape.top(), 0.0));
  rows.bottom = std::min(shape.bottom(), height);
  if (rows.bottom - rows.top <= kBandRows) return std::nullopt;
  return rows;
}

// The part of a polygon on one side of a horizontal line (Sutherland-Hodgman):
// y >= line when keepBelow (device y grows downward), else y <= line.
QPolygonF clipAtRow(const QPolygonF& polygon, double line, bool keepBelow) {
  QPolygonF out;
  const int n = int(polygon.size());
  auto inside = [&](const QPointF& p) { return keepBelow ? p.y() >= line : p.y() <= line; };
  for (int i = 0; i < n; ++i) {
    const QPointF& a = polygon[i];
    const QPointF& b = polygon[(i + 1) % n];
    const bool ina = inside(a), inb = inside(b);
    if (ina) out.append(a);
    if (ina != inb) {
      const double t = (line - a.y()) / (b.y() - a.y());
      out.append(QPointF(a.x() + (b.x() - a.x()) * t, line));
    }
  }
  return out;
}

}  // namespace

void fillPathInBands(QPainter& painter, const QPainterPath& path, const QBrush& brush, bool translucent) {
  // Curves would have to be flattened here other than Qt flattens them:
  // a path with curves is filled whole.
  bool curved = false;
  for (int i = 0; i < path.elementCount() && !curved; ++i) curved = path.elementAt(i).isCurveTo();
  const std::optional<Rows> rows = curved ? std::nullopt : bandRows(painter, path.controlPointRect(), translucent);
  if (!rows) {
    painter.fillPath(path, brush);
    return;
  }
  // The outline is cut at the band edges (whole device rows, so the pieces
  // meet without a seam): each band rasterizes only its own part.
  const QList<QPolygonF> polygons = path.toSubpathPolygons(rows->toDevice);
  std::vector<QRectF> extents;
  extents.reserve(std::size_t(polygons.size()));
  for (const QPolygonF& polygon : polygons) extents.push_back(polygon.boundingRect());
  const QTransform toLocal = rows->toDevice.inverted();
  for (double y = rows->top; y < rows->bottom; y += kBandRows) {
    QPainterPath piece;
    piece.setFillRule(path.fillRule());
    for (qsizetype i = 0; i < polygons.size(); ++i) {
      const QRectF& extent = extents[std::size_t(i)];
      if (extent.bottom() <= y || extent.top() >= y + kBandRows) continue;
      QPolygonF part = polygons[i];
      if (extent.top() < y) part = clipAtRow(part, y, true);
      if (extent.bottom() > y + kBandRows) part = clipAtRow(part, y + kBandRows, false);
      if (part.size() < 3) continue;
      piece.addPolygon(toLocal.map(part));
      piece.closeSubpath();
    }
    if (!piece.isEmpty()) painter.fillPath(piece, brush);
  }
}

void strokePathInBands(QPainter& painter, const QPainterPath& path, const QPen& pen, bool translucent) {
  // Miter joins reach out at most the miter limit times the width.
  const double margin = pen.widthF() * std::max(1.0, pen.miterLimit()) + 1;
  // A dashed stroke is many small pieces side by side: cut into bands it
  // costs more than it saves, so it is painted whole.
  if (!(pen.widthF() > 0) || pen.style() != Qt::SolidLine ||
      !bandRows(painter, path.controlPointRect().adjusted(-margin, -margin, margin, margin), translucent)) {
    painter.strokePath(path, pen);
    return;
  }
  QPainterPathStroker stroker(pen);
  QPainterPath outline = stroker.createStroke(path);
  outline.setFillRule(Qt::WindingFill);
  fillPathInBands(painter, outline, pen.brush(), true);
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
  for (const QRectF& r : rects) {
    const std::optional<Rows> rows = bandRows(painter, r, translucent);
    if (!rows) {
      painter.fillRect(r, brush);
      continue;
    }
    // Pieces cut at whole device rows meet without a seam; no clip needed.
    const QTransform toLocal = rows->toDevice.inverted();
    const QRectF device = rows->toDevice.mapRect(r);
    for (double y = rows->top; y < rows->bottom; y += kBandRows) {
      const double top = std::max(y, device.top()), bottom = std::min(y + kBandRows, device.bottom());
      if (bottom > top)
        painter.fillRect(toLocal.mapRect(QRectF(device.left(), top, device.width(), bottom - top)), brush);
    }
  }
}

}  // namespace platform
