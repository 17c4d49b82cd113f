#pragma once
// Geometry helpers: the centre of a rectangle and the distance between two
// geographic coordinates on the WGS-84 ellipsoid.

#include <concepts>

namespace Baselith {

// The centre of any rectangle value with origin {x, y} and size {width,
// height} (the drawing layer's rectangle): (x + width / 2, y + height / 2),
// which also holds for negative sizes.
template <typename Rect>
requires requires(const Rect& r) {
  r.origin.x;
  r.origin.y;
  r.size.width;
  r.size.height;
}
auto center(const Rect& rect) {
  auto point = rect.origin;
  point.x = rect.origin.x + rect.size.width / 2;
  point.y = rect.origin.y + rect.size.height / 2;
  return point;
}

// Latitude and longitude in degrees.
struct LocationCoordinate2D {
  double latitude = 0;
  double longitude = 0;
};

// The geodesic distance in metres between two coordinates on the WGS-84
// ellipsoid (accurate to well under a millimetre, antipodal points included).
// Not-a-number when a coordinate is not finite or a latitude lies outside
// -90 ... 90 degrees; any finite longitude is taken modulo 360.
double distance(const LocationCoordinate2D& from, const LocationCoordinate2D& to);

}  // namespace Baselith
