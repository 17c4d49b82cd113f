#pragma once
// The kernel's thermal zones (/sys/class/thermal/thermal_zoneN): each zone's
// temperature and its trip points, in thousandths of a degree Celsius.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::kernel {

struct ThermalZone {
  struct TripPoint {
    std::string type;  // "critical", "hot", "passive" or "active"
    std::int64_t milliCelsius = 0;
  };
  int number = 0;                            // N of thermal_zoneN
  std::string type;                          // what the zone measures ("x86_pkg_temp", "cpu-thermal", ...)
  bool enabled = true;                       // mode is not "disabled"
  std::optional<std::int64_t> milliCelsius;  // absent when the sensor gives no reading
  std::vector<TripPoint> trips;
};

class ThermalZoneReader {
 public:
  explicit ThermalZoneReader(std::string root = "/");
  // Every zone, by number; empty on machines without thermal zones.
  std::vector<ThermalZone> zones() const;

 private:
  std::string root_;
};

}  // namespace platform::kernel
