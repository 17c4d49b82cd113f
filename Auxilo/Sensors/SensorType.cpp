/*
 * Describes sensor kinds, derives a kind from an identifier and loads the lists of known sensors
 * from the bundle. The name, symbol and decimals lookups share one table indexed by the enum's
 * number. The list getters pass through load() to parse(), which returns either the whole list or
 * an empty one, so callers cannot tell a broken list from an empty one.
 */
#include "Auxilo/Sensors/SensorType.h"

#include "Auxilo/Shared/Resources.h"
#include "Baselith/Foundation/JSONCoding.h"

namespace Auxilo {

namespace {

struct Kind {
  const char* nameKey;
  const char* symbol;
  std::uint8_t decimals;
};

// Row order must match the enum values: voltage is 2 and so reads the third row, "bolt.fill" with
// 4 decimals. A new kind needs its row here and a higher bound in sensorTypeFromRawValue.
constexpr Kind kinds[] = {
    {"UNKNOWN", "questionmark", 0}, {"THERMAL", "thermometer", 0},   {"VOLTAGE", "bolt.fill", 4},
    {"CURRENT", "bolt.fill", 2},    {"POWER", "staroflife.fill", 2}, {"FAN", "fanblades.fill", 0},
};

// The index is not checked, so the value must be one of the enumerators; numbers from outside go
// through sensorTypeFromRawValue first.
const Kind& kind(SensorType type) { return kinds[static_cast<std::size_t>(type)]; }

}  // namespace

std::optional<SensorType> sensorTypeFromRawValue(unsigned value) {
  if (value > 5) return std::nullopt;
  return static_cast<SensorType>(value);
}

std::uint8_t rawValue(SensorType type) { return static_cast<std::uint8_t>(type); }
std::string localizedName(SensorType type) { return localized(kind(type).nameKey); }
std::string_view symbolName(SensorType type) { return kind(type).symbol; }
std::uint8_t decimals(SensorType type) { return kind(type).decimals; }

SensorType sensorTypeFromIdentifier(std::string_view identifier) {
  // front() on an empty view is undefined, hence the emptiness test; an empty identifier ends as
  // unknown.
  auto begins = [&](char c) { return !identifier.empty() && identifier.front() == c; };
  auto contains = [&](std::string_view word) { return identifier.find(word) != std::string_view::npos; };
  // The order decides mixed cases: "PCurrent" is current, not power, because the 'P' test comes
  // last.
  if (begins('T') || contains("Thermal")) return SensorType::thermal;
  if (begins('I') || contains("Current")) return SensorType::current;
  if (begins('V') || contains("Voltage")) return SensorType::voltage;
  if (begins('P')) return SensorType::power;
  return SensorType::unknown;
}

std::vector<Sensor> Sensors::parse(std::string_view json) {
  Baselith::CodingNode root;
  try {
    root = Baselith::parseJSON(json);
  } catch (const Baselith::DecodingError&) {
    return {};
  }
  auto* array = std::get_if<Baselith::CodingNode::Array>(&root.value);
  if (!array) return {};
  std::vector<Sensor> sensors;
  sensors.reserve(array->size());
  for (const auto& element : *array) {
    auto sensor = Sensor::decoded(element);
    // One bad record also discards those already decoded.
    if (!sensor) return {};
    sensors.push_back(std::move(*sensor));
  }
  return sensors;
}

std::vector<Sensor> Sensors::load(std::string_view resourceName) {
  auto data = bundle().data("sensors/" + std::string(resourceName) + ".json");
  if (!data) return {};
  return parse(*data);
}

std::vector<Sensor> Sensors::temperatures() { return load("Temperatures"); }
std::vector<Sensor> Sensors::voltages() { return load("Voltages"); }
std::vector<Sensor> Sensors::currents() { return load("Currents"); }
std::vector<Sensor> Sensors::powers() { return load("Powers"); }

std::vector<Sensor> Sensors::all() {
  std::vector<Sensor> out;
  // Elements of a braced list are const, so each list is copied into the loop variable, and its
  // sensors are then moved out of that copy.
  for (auto list : {temperatures(), voltages(), currents(), powers()}) {
    out.insert(out.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
  }
  return out;
}

}  // namespace Auxilo
