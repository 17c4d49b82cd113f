#pragma once
// A vector path as plain data: move, line, cubic curve and close elements.
// Quadratic curves are raised to cubics, rectangles, rounded rectangles, ovals
// and arcs become these elements, so every path reads back through the same
// four element kinds. Painting converts it to a QPainterPath (QtConvert.h).

#include <optional>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {

class Path {
 public:
  enum class ElementType { MoveTo, LineTo, CurveTo, ClosePath };
  enum class WindingRule { NonZero, EvenOdd };

  struct Element {
    ElementType type = ElementType::MoveTo;
    // MoveTo, LineTo: points[0]. CurveTo: control points 0 and 1, end point 2.
    Point points[3];
    friend bool operator==(const Element&, const Element&) = default;
  };

  Path() = default;
  static Path rect(const Rect& r);
  static Path roundedRect(const Rect& r, double xRadius, double yRadius);
  static Path oval(const Rect& r);

  void moveTo(Point p);
  void lineTo(Point p);
  void curveTo(Point end, Point control1, Point control2);
  // A quadratic curve, stored as the equivalent cubic.
  void quadTo(Point end, Point control);
  void close();

  void addRect(const Rect& r);
  // Radii are limited to half the width and height; zero radii give a rectangle.
  void addRoundedRect(const Rect& r, double xRadius, double yRadius);
  void addOval(const Rect& r);
  // An arc around the centre from one angle to another, in degrees measured
  // counterclockwise from the positive x axis of a y-up space. Counterclockwise
  // (clockwise false) the end angle is raised by whole turns until it is not
  // below the start; clockwise it is lowered until it is not above it. So a
  // counterclockwise 0 -> 360 is a full circle while a clockwise 0 -> 360 adds
  // no length, and equal angles add no length. The arc starts with a move to
  // its first point on an empty path, otherwise with a line to it (left out
  // when the path already stands there).
  void appendArc(Point center, double radius, double startDegrees, double endDegrees, bool clockwise = false);
  void append(const Path& other);

  bool isEmpty() const { return elements_.empty(); }
  int elementCount() const { return static_cast<int>(elements_.size()); }
  const Element& element(int index) const { return elements_.at(static_cast<std::size_t>(index)); }
  const std::vector<Element>& elements() const { return elements_; }
  std::optional<Point> currentPoint() const;

  WindingRule windingRule() const { return windingRule_; }
  void setWindingRule(WindingRule rule) { windingRule_ = rule; }

  // The smallest rectangle holding the drawn outline (curve extremes, not
  // control points); a zero rectangle for an empty path.
  Rect bounds() const;
  // The rectangle holding every point and control point.
  Rect controlPointBounds() const;

  Path transformed(const AffineTransform& t) const;
  // A new path with the same elements and the default winding rule.
  Path elementsOnly() const {
    Path p;
    p.elements_ = elements_;
    return p;
  }
  // The outline as straight segments, each subpath a list of points with a
  // flag telling whether it is closed.
  struct Polyline {
    std::vector<Point> points;
    bool closed = false;
  };
  std::vector<Polyline> flattened(double tolerance = 0.25) const;
  // Total length of the flattened outline (closing segments included).
  double length() const;
  // The part of the outline between two fractions of its length (0..1), as
  // open polylines: what a shape's stroke start and end keep.
  Path trimmed(double startFraction, double endFraction) const;

  friend bool operator==(const Path&, const Path&) = default;

 private:
  void ensureStart();
  std::vector<Element> elements_;
  WindingRule windingRule_ = WindingRule::NonZero;
};

}  // namespace platform
