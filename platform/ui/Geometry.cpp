/*
 * Combines rectangles and affine transforms. Rectangles are read through their min and max edges,
 * so negative widths and heights are accepted and results come out standardized.
 */
#include "platform/ui/Geometry.h"

#include <algorithm>

namespace platform {

Rect Rect::united(const Rect& o) const {
  // A rectangle of zero width and height adds nothing, wherever its origin is; one with a single
  // zero side still counts.
  if (isEmpty() && size == Size{}) return o.standardized();
  if (o.isEmpty() && o.size == Size{}) return standardized();
  double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
  double x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
  return make(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::intersected(const Rect& o) const {
  double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
  double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
  // Touching edges count as disjoint: 0 to 10 and 10 to 20 give x0 = x1 = 10.
  if (x1 <= x0 || y1 <= y0) return Rect{};
  return make(x0, y0, x1 - x0, y1 - y0);
}

AffineTransform AffineTransform::concatenated(const AffineTransform& t) const {
  // Scaling by 2, then translating by 5, gives a = 2 and tx = 5, so x = 3 maps to 11.
  return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
          c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::inverted() const {
  double det = a * d - b * c;
  if (det == 0 || !std::isfinite(det)) return identity();
  return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect AffineTransform::apply(const Rect& r) const {
  // All four corners are needed, since a rotation can make any of them the extreme one.
  Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}), apply(Point{r.minX(), r.maxY()}),
                apply(Point{r.maxX(), r.maxY()})};
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const Point& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace platform
