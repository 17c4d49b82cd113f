#pragma once
// Points, sizes, rectangles and affine transforms as plain values, in points.
// Rectangles keep the origin they were given; which corner it is (top left in
// a flipped view, bottom left in an unflipped one) is up to the coordinate
// space they live in.

#include <cmath>

namespace platform {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point origin;
  Size size;

  static Rect make(double x, double y, double w, double h) { return Rect{{x, y}, {w, h}}; }

  double minX() const { return std::fmin(origin.x, origin.x + size.width); }
  double minY() const { return std::fmin(origin.y, origin.y + size.height); }
  double maxX() const { return std::fmax(origin.x, origin.x + size.width); }
  double maxY() const { return std::fmax(origin.y, origin.y + size.height); }
  double midX() const { return (minX() + maxX()) * 0.5; }
  double midY() const { return (minY() + maxY()) * 0.5; }
  double width() const { return std::fabs(size.width); }
  double height() const { return std::fabs(size.height); }
  bool isEmpty() const { return size.width == 0 || size.height == 0; }

  // The same rectangle with a non-negative width and height.
  Rect standardized() const { return make(minX(), minY(), width(), height()); }
  Rect insetBy(double dx, double dy) const {
    return make(minX() + dx, minY() + dy, width() - 2 * dx, height() - 2 * dy);
  }
  Rect offsetBy(double dx, double dy) const { return make(origin.x + dx, origin.y + dy, size.width, size.height); }
  // Inside the half-open rectangle [min, max).
  bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
  Rect united(const Rect& o) const;
  Rect intersected(const Rect& o) const;  // empty rectangle at 0 when disjoint

  friend bool operator==(const Rect&, const Rect&) = default;
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty (the usual 2-D affine layout).
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Counterclockwise by the angle in radians in a y-up space.
  static AffineTransform rotation(double radians) {
    double s = std::sin(radians), co = std::cos(radians);
    return {co, s, -s, co, 0, 0};
  }

  bool isIdentity() const { return *this == AffineTransform{}; }
  // This transform followed by `then`.
  AffineTransform concatenated(const AffineTransform& then) const;
  AffineTransform translated(double x, double y) const { return translation(x, y).concatenated(*this); }
  AffineTransform scaled(double sx, double sy) const { return scale(sx, sy).concatenated(*this); }
  AffineTransform rotated(double radians) const { return rotation(radians).concatenated(*this); }
  AffineTransform inverted() const;  // identity when not invertible
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The bounding box of the transformed rectangle.
  Rect apply(const Rect& r) const;

  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace platform
