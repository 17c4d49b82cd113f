/*
 * Validates both coordinates, then lets GeographicLib solve the inverse geodesic problem for their
 * distance.
 */
#include "Baselith/Foundation/Geometry.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <limits>

namespace Baselith {

namespace {
bool isValid(const LocationCoordinate2D& c) {
  // Longitude needs no range test, since 190 and -170 degrees name the same meridian. Not-a-number
  // already fails isfinite.
  return std::isfinite(c.latitude) && std::isfinite(c.longitude) && std::fabs(c.latitude) <= 90.0;
}
}  // namespace

double distance(const LocationCoordinate2D& from, const LocationCoordinate2D& to) {
  if (!isValid(from) || !isValid(to)) return std::numeric_limits<double>::quiet_NaN();
  double metres = 0;
  GeographicLib::Geodesic::WGS84().Inverse(from.latitude, from.longitude, to.latitude, to.longitude, metres);
  return metres;
}

}  // namespace Baselith
