#include "Baselith/DataProvider/RamerDouglasPeucker.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace Baselith {

namespace {
std::string coordinate(double value) {
  std::string text = fmt::format("{}", value);
  if (text.find_first_of(".eni") == std::string::npos) text += ".0";  // "1" -> "1.0"; inf and nan stay
  return text;
}
}  // namespace

std::string Point::description() const { return "(" + coordinate(x) + ", " + coordinate(y) + ")"; }

std::vector<Point> RamerDouglasPeucker::simplify(const std::vector<Point>& points, double epsilon) {
  std::vector<Point> result;
  if (points.empty() || !(epsilon >= 0)) return result;
  result.push_back(points.front());
  // Segments still to do, the next one on top; an explicit stack instead of
  // recursion, so long series cannot exhaust the call stack.
  std::vector<std::pair<size_t, size_t>> segments{{0, points.size() - 1}};
  while (!segments.empty()) {
    const auto [s, e] = segments.back();
    segments.pop_back();
    if (s >= e) continue;
    if (e == s + 1) {
      result.push_back(points[e]);
      continue;
    }
    const double dx = points[e].x - points[s].x;
    const double dy = points[e].y - points[s].y;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double offset = points[e].x * points[s].y - points[e].y * points[s].x;
    double greatest = 0;
    size_t split = s;
    for (size_t i = s + 1; i < e; ++i) {
      // Not a number when the ends coincide: such a point never wins.
      const double distance = std::fabs(points[i].x * dy - points[i].y * dx + offset) / length;
      if (distance > greatest) {
        greatest = distance;
        split = i;
      }
    }
    if (greatest > epsilon) {
      segments.emplace_back(split, e);  // done second
      segments.emplace_back(s, split);  // done first
    } else {
      result.push_back(points[e]);
    }
  }
  return result;
}

}  // namespace Baselith
