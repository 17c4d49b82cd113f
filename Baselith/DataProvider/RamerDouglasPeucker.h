#pragma once
// Polyline simplification (Ramer-Douglas-Peucker) over 2-D points.

#include <string>
#include <vector>

namespace Baselith {

struct Point {
  double x = 0;
  double y = 0;

  Point() = default;
  Point(double x, double y) : x(x), y(y) {}

  // "(1.0, 0.5)": each coordinate in its shortest exact text, always with a
  // fraction or an exponent.
  std::string description() const;
  friend bool operator==(const Point&, const Point&) = default;
};

class RamerDouglasPeucker {
 public:
  // The points that the simplification keeps, in input order: the first and
  // (for two or more points) the last always; an inner point when it lies
  // more than epsilon from the line through the ends of its segment. Empty
  // for no points or a negative or not-a-number epsilon.
  static std::vector<Point> simplify(const std::vector<Point>& points, double epsilon);
};

}  // namespace Baselith
