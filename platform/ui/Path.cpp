/*
 * Builds vector outlines from four element kinds, then measures, transforms and cuts them. The
 * shape builders go through moveTo, lineTo, curveTo and close, so elements_ is the only geometry
 * kept and a path that is not empty begins with a MoveTo. bounds solves the cubics themselves,
 * while length and trimmed work on the straight segments from flattened and are therefore as
 * precise as its tolerance.
 */
#include "platform/ui/Path.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Control-point distance of a quarter circle drawn as one cubic.
constexpr double kKappa = 0.5522847498307936;

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
double dist(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
  double u = 1 - t;
  double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// Parameters in (0, 1) where one coordinate of a cubic has a turning point.
void cubicExtrema(double p0, double p1, double p2, double p3, std::vector<double>& out) {
  // Coefficients of a*t^2 + b*t + c, which is the cubic's derivative divided by three; its roots
  // are the turning points.
  double a = -p0 + 3 * p1 - 3 * p2 + p3;
  double b = 2 * (p0 - 2 * p1 + p2);
  double c = p1 - p0;
  auto add = [&](double t) {
    if (t > 0 && t < 1) out.push_back(t);
  };
  // With no squared term the derivative is a line, and dividing by 2 * a would fail. Values 0, 1,
  // 1, 0 give a = 0, b = -2, c = 1 and so one turning point at t = 0.5.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) add(-c / b);
    return;
  }
  double disc = b * b - 4 * a * c;
  // No real root means the coordinate runs one way only, so the end points, which the caller adds
  // itself, already bound it.
  if (disc < 0) return;
  double s = std::sqrt(disc);
  add((-b + s) / (2 * a));
  add((-b - s) / (2 * a));
}

// Grows a box around points. The first point sets both corners, so the zero starting values never
// pull the box towards the origin.
struct BoundsAcc {
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  void add(Point p) {
    if (!any) {
      x0 = x1 = p.x;
      y0 = y1 = p.y;
      any = true;
      return;
    }
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  Rect rect() const { return any ? Rect::make(x0, y0, x1 - x0, y1 - y0) : Rect{}; }
};

}  // namespace

Path Path::rect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}

Path Path::roundedRect(const Rect& r, double xRadius, double yRadius) {
  Path p;
  p.addRoundedRect(r, xRadius, yRadius);
  return p;
}

Path Path::oval(const Rect& r) {
  Path p;
  p.addOval(r);
  return p;
}

void Path::moveTo(Point p) { elements_.push_back({ElementType::MoveTo, {p, {}, {}}}); }

// Drawing on an empty path starts at the origin. This also guarantees that currentPoint has a
// value when quadTo reads it.
void Path::ensureStart() {
  if (elements_.empty()) moveTo({0, 0});
}

void Path::lineTo(Point p) {
  ensureStart();
  elements_.push_back({ElementType::LineTo, {p, {}, {}}});
}

void Path::curveTo(Point end, Point control1, Point control2) {
  ensureStart();
  elements_.push_back({ElementType::CurveTo, {control1, control2, end}});
}

void Path::quadTo(Point end, Point control) {
  ensureStart();
  Point start = *currentPoint();
  // Raising the degree puts each cubic control two thirds of the way from an end to the
  // quadratic's control: start 0, control 3 and end 6 give controls 2 and 4.
  curveTo(end, lerp(start, control, 2.0 / 3.0), lerp(end, control, 2.0 / 3.0));
}

void Path::close() {
  if (!elements_.empty()) elements_.push_back({ElementType::ClosePath, {}});
}

std::optional<Point> Path::currentPoint() const {
  if (elements_.empty()) return std::nullopt;
  const Element& last = elements_.back();
  switch (last.type) {
    case ElementType::MoveTo:
    case ElementType::LineTo:
      return last.points[0];
    case ElementType::CurveTo:
      return last.points[2];
    case ElementType::ClosePath:
      // A closed subpath leaves the pen at its first point.
      for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        if (it->type == ElementType::MoveTo) return it->points[0];
      }
      return Point{};
  }
  return std::nullopt;
}

// Runs from the positive x side towards positive y, as the rounded rectangle and the oval do.
// Turning one of them round would make nested shapes cut holes under the non-zero rule.
void Path::addRect(const Rect& r) {
  moveTo({r.minX(), r.minY()});
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  close();
}

void Path::addRoundedRect(const Rect& r0, double rx, double ry) {
  Rect r = r0.standardized();
  // Limiting each radius to half the side keeps opposite corners from crossing: width 10 with
  // radius 8 gives 5, and the top edge shrinks to no length. std::clamp needs an upper limit that
  // is not below zero, hence the standardized rectangle.
  rx = std::clamp(rx, 0.0, r.width() / 2);
  ry = std::clamp(ry, 0.0, r.height() / 2);
  if (rx <= 0 || ry <= 0) {
    addRect(r);
    return;
  }
  double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  // Each control lies this far from the arc's end towards the corner: radius 10 gives about 5.52,
  // leaving 4.48 to the corner.
  double kx = rx * kKappa, ky = ry * kKappa;
  moveTo({x0 + rx, y0});
  lineTo({x1 - rx, y0});
  curveTo({x1, y0 + ry}, {x1 - rx + kx, y0}, {x1, y0 + ry - ky});
  lineTo({x1, y1 - ry});
  curveTo({x1 - rx, y1}, {x1, y1 - ry + ky}, {x1 - rx + kx, y1});
  lineTo({x0 + rx, y1});
  curveTo({x0, y1 - ry}, {x0 + rx - kx, y1}, {x0, y1 - ry + ky});
  lineTo({x0, y0 + ry});
  curveTo({x0 + rx, y0}, {x0, y0 + ry - ky}, {x0 + rx - kx, y0});
  close();
}

void Path::addOval(const Rect& r0) {
  Rect r = r0.standardized();
  double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
  double kx = rx * kKappa, ky = ry * kKappa;
  moveTo({cx + rx, cy});
  curveTo({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
  curveTo({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
  curveTo({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
  curveTo({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
  close();
}

void Path::appendArc(Point c, double radius, double startDeg, double endDeg, bool clockwise) {
  // An infinite angle would keep the loop below from ending.
  if (!std::isfinite(startDeg) || !std::isfinite(endDeg) || !std::isfinite(radius)) return;
  if (clockwise) {
    // Clockwise 0 to 90 subtracts one turn, so the end becomes -270 and the arc covers three
    // quarters.
    if (startDeg < endDeg) endDeg -= std::ceil((endDeg - startDeg) / 360.0) * 360.0;
  } else {
    if (endDeg < startDeg) endDeg += std::ceil((startDeg - endDeg) / 360.0) * 360.0;
  }
  auto at = [&](double deg) {
    double r = deg * kPi / 180.0;
    return Point{c.x + radius * std::cos(r), c.y + radius * std::sin(r)};
  };
  Point p0 = at(startDeg);
  if (elements_.empty()) {
    moveTo(p0);
  } else if (currentPoint() != p0) {
    lineTo(p0);
  }
  // One cubic per quarter turn at most; stepping in degrees keeps whole
  // quarters exact.
  const double step = clockwise ? -90.0 : 90.0;
  double a = startDeg;
  while (clockwise ? a > endDeg : a < endDeg) {
    // Takes a full step while it fits and otherwise lands exactly on the end angle: 0 to 100 runs
    // 0, 90, 100.
    double b = (clockwise ? a + step >= endDeg : a + step <= endDeg) ? a + step : endDeg;
    double ra = a * kPi / 180.0, rb = b * kPi / 180.0;
    // Length of the control arms relative to the radius. For a quarter turn it equals kKappa,
    // about 0.5523; clockwise it is negative, which turns the arms to the other side.
    double k = 4.0 / 3.0 * std::tan((rb - ra) / 4);
    Point q0 = at(a), q3 = at(b);
    Point q1{q0.x - k * radius * std::sin(ra), q0.y + k * radius * std::cos(ra)};
    Point q2{q3.x + k * radius * std::sin(rb), q3.y - k * radius * std::cos(rb)};
    curveTo(q3, q1, q2);
    a = b;
  }
}

// Copies the elements only; this path keeps its own winding rule.
void Path::append(const Path& other) {
  elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
}

Rect Path::bounds() const {
  BoundsAcc acc;
  Point cur{}, start{};
  for (const Element& e : elements_) {
    switch (e.type) {
      case ElementType::MoveTo:
        cur = start = e.points[0];
        acc.add(cur);
        break;
      case ElementType::LineTo:
        acc.add(cur);
        cur = e.points[0];
        acc.add(cur);
        break;
      case ElementType::CurveTo: {
        acc.add(cur);
        acc.add(e.points[2]);
        // Turning points of x and of y are collected together and evaluated as whole points. The
        // extra coordinate does no harm, since each such point lies on the curve.
        std::vector<double> ts;
        cubicExtrema(cur.x, e.points[0].x, e.points[1].x, e.points[2].x, ts);
        cubicExtrema(cur.y, e.points[0].y, e.points[1].y, e.points[2].y, ts);
        for (double t : ts) acc.add(cubicAt(cur, e.points[0], e.points[1], e.points[2], t));
        cur = e.points[2];
        break;
      }
      case ElementType::ClosePath:
        cur = start;
        break;
    }
  }
  return acc.rect();
}

Rect Path::controlPointBounds() const {
  BoundsAcc acc;
  for (const Element& e : elements_) {
    switch (e.type) {
      case ElementType::MoveTo:
      case ElementType::LineTo:
        acc.add(e.points[0]);
        break;
      case ElementType::CurveTo:
        for (const Point& p : e.points) acc.add(p);
        break;
      case ElementType::ClosePath:
        break;
    }
  }
  return acc.rect();
}

// An affine map of a cubic is the cubic of its mapped control points, so curves stay exact and
// need no flattening. The copy carries the winding rule along.
Path Path::transformed(const AffineTransform& t) const {
  Path out = *this;
  for (Element& e : out.elements_) {
    for (Point& p : e.points) p = t.apply(p);
  }
  return out;
}

std::vector<Path::Polyline> Path::flattened(double tolerance) const {
  std::vector<Polyline> out;
  Point cur{};
  for (const Element& e : elements_) {
    switch (e.type) {
      case ElementType::MoveTo:
        out.push_back({{e.points[0]}, false});
        cur = e.points[0];
        break;
      case ElementType::LineTo:
        // A line or curve after a close has no move of its own, so it opens a new polyline at the
        // point where the closed one began.
        if (out.empty() || out.back().closed) out.push_back({{cur}, false});
        out.back().points.push_back(e.points[0]);
        cur = e.points[0];
        break;
      case ElementType::CurveTo: {
        if (out.empty() || out.back().closed) out.push_back({{cur}, false});
        // The control polygon is never shorter than the curve, so its length sets the number of
        // pieces. At the default tolerance of 0.25 a piece covers about one unit: a length of 30.2
        // gives 31 pieces. The limit of 1024 bounds the work for huge curves.
        double poly = dist(cur, e.points[0]) + dist(e.points[0], e.points[1]) + dist(e.points[1], e.points[2]);
        int n = std::clamp(static_cast<int>(std::ceil(poly / (4 * std::max(tolerance, 1e-3)))), 1, 1024);
        for (int i = 1; i <= n; ++i)
          out.back().points.push_back(cubicAt(cur, e.points[0], e.points[1], e.points[2], double(i) / n));
        cur = e.points[2];
        break;
      }
      case ElementType::ClosePath:
        // Only the flag is set; the first point is not repeated. Users of the polyline must add
        // the closing segment themselves, as polylineLength and trimmed do.
        if (!out.empty() && !out.back().closed) {
          out.back().closed = true;
          cur = out.back().points.front();
        }
        break;
    }
  }
  return out;
}

namespace {
double polylineLength(const Path::Polyline& pl) {
  double len = 0;
  for (std::size_t i = 1; i < pl.points.size(); ++i) len += dist(pl.points[i - 1], pl.points[i]);
  if (pl.closed && pl.points.size() > 1) len += dist(pl.points.back(), pl.points.front());
  return len;
}
}  // namespace

double Path::length() const {
  double len = 0;
  for (const Polyline& pl : flattened()) len += polylineLength(pl);
  return len;
}

Path Path::trimmed(double startFraction, double endFraction) const {
  startFraction = std::clamp(std::isfinite(startFraction) ? startFraction : 0.0, 0.0, 1.0);
  endFraction = std::clamp(std::isfinite(endFraction) ? endFraction : 1.0, 0.0, 1.0);
  // The full range keeps curves and closes as they are; a smaller one returns straight, open
  // pieces.
  if (startFraction <= 0 && endFraction >= 1) return *this;
  Path out;
  out.windingRule_ = windingRule_;
  if (endFraction <= startFraction) return out;
  auto lines = flattened();
  double total = 0;
  for (const Polyline& pl : lines) total += polylineLength(pl);
  if (total <= 0) return out;
  // pos runs on across all subpaths, so the fractions measure the whole outline. For two lines of
  // length 10, 0.25 to 0.75 gives 5 to 15: the second half of the first line and the first half of
  // the second.
  double from = startFraction * total, to = endFraction * total, pos = 0;
  for (const Polyline& pl : lines) {
    std::vector<Point> pts = pl.points;
    if (pl.closed && !pts.empty()) pts.push_back(pts.front());
    bool drawing = false;
    for (std::size_t i = 1; i < pts.size(); ++i) {
      double seg = dist(pts[i - 1], pts[i]);
      double s0 = pos, s1 = pos + seg;
      pos = s1;
      // Zero-length segments must be left out here, before the divisions by seg.
      if (s1 < from || s0 > to || seg <= 0) {
        drawing = false;
        continue;
      }
      // The kept part of this segment as fractions of it: a segment from 0 to 10 with from = 5 and
      // to = 15 gives 0.5 and 1.
      double t0 = std::max(0.0, (from - s0) / seg), t1 = std::min(1.0, (to - s0) / seg);
      if (!drawing) {
        out.moveTo(lerp(pts[i - 1], pts[i], t0));
        drawing = true;
      }
      out.lineTo(lerp(pts[i - 1], pts[i], t1));
      if (t1 < 1.0) drawing = false;
    }
  }
  return out;
}

}  // namespace platform
