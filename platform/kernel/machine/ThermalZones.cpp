/*
 * Finds the thermal_zoneN folders below the root, sorts them by number, and then fills in each
 * zone from its attribute files through one FileReader. The directory is only scanned for numbers
 * and is closed before the first attribute is read. An attribute that cannot be read falls back to
 * a default, so its zone still appears in the result.
 */
#include "platform/kernel/machine/ThermalZones.h"

#include <dirent.h>

#include <algorithm>

#include "platform/kernel/FileReader.h"
#include "platform/kernel/TextFields.h"

namespace platform::kernel {

namespace {

constexpr std::string_view kThermal = "sys/class/thermal/";

// The sign is taken off before parseUnsigned() and put back after it, so "-5000 " gives -5000.
std::optional<std::int64_t> readMilliCelsius(const FileReader& files, const std::string& path) {
  auto line = files.readLine(path);
  if (!line) return std::nullopt;
  std::string_view text = *line;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  std::int64_t value;
  if (!parseUnsigned(text, value)) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

ThermalZoneReader::ThermalZoneReader(std::string root) : root_(std::move(root)) {}

std::vector<ThermalZone> ThermalZoneReader::zones() const {
  FileReader files(root_);
  std::vector<ThermalZone> zones;
  DIR* dir = ::opendir(files.path(kThermal).c_str());
  if (!dir) return zones;
  constexpr std::string_view prefix = "thermal_zone";
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    int number;
    // Other entries such as "cooling_device0" fail the prefix test.
    if (name.substr(0, prefix.size()) == prefix && parseUnsigned(name.substr(prefix.size()), number)) {
      zones.emplace_back().number = number;
    }
  }
  ::closedir(dir);
  // readdir() promises no order; comparing numbers puts zone 2 before zone 10.
  std::sort(zones.begin(), zones.end(), [](auto& a, auto& b) { return a.number < b.number; });
  for (auto& zone : zones) {
    std::string folder = std::string(kThermal) + "thermal_zone" + std::to_string(zone.number) + "/";
    zone.type = files.readLine(folder + "type").value_or("");
    // A zone without a readable mode file counts as enabled.
    zone.enabled = files.readLine(folder + "mode").value_or("enabled") != "disabled";
    zone.milliCelsius = readMilliCelsius(files, folder + "temp");
    // Trip points are numbered from 0 without gaps.
    for (int k = 0; k < 64; ++k) {
      std::string trip = folder + "trip_point_" + std::to_string(k) + "_";
      auto type = files.readLine(trip + "type");
      if (!type) break;
      auto temp = readMilliCelsius(files, trip + "temp");
      // A trip point without a readable temperature is left out and the loop goes on, so an index
      // in trips can be lower than k.
      if (temp) zone.trips.push_back({*type, *temp});
    }
  }
  return zones;
}

}  // namespace platform::kernel
