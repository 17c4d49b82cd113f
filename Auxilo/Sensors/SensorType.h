#pragma once
// The kinds of sensor readings the helper program may report, and the
// definition lists of known sensors that the module carries.
//
//   kind      value  name key     symbol            decimals
//   unknown   0      "UNKNOWN"    "questionmark"    0
//   thermal   1      "THERMAL"    "thermometer"     0
//   voltage   2      "VOLTAGE"    "bolt.fill"       4
//   current   3      "CURRENT"    "bolt.fill"       2
//   power     4      "POWER"      "staroflife.fill" 2
//   fan       5      "FAN"        "fanblades.fill"  0

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Auxilo/Shared/Records.h"

namespace Auxilo {

enum class SensorType : std::uint8_t { unknown = 0, thermal = 1, voltage = 2, current = 3, power = 4, fan = 5 };

inline constexpr std::array<SensorType, 6> allSensorTypes = {SensorType::unknown, SensorType::thermal,
                                                             SensorType::voltage, SensorType::current,
                                                             SensorType::power,   SensorType::fan};

// The kind of a number from 0 to 5; absent for any other.
std::optional<SensorType> sensorTypeFromRawValue(unsigned value);
std::uint8_t rawValue(SensorType type);
// The kind's name in the current language (the key when untranslated).
std::string localizedName(SensorType type);
std::string_view symbolName(SensorType type);
std::uint8_t decimals(SensorType type);

// The kind an identifier names; the first test that holds decides, letter
// case counts: begins with "T" or contains "Thermal": thermal; begins with
// "I" or contains "Current": current; begins with "V" or contains
// "Voltage": voltage; begins with "P": power; else unknown. No identifier
// names a fan.
SensorType sensorTypeFromIdentifier(std::string_view identifier);

// The definition lists of known sensors, JSON arrays of sensor records in
// the module's bundle (sensors/Temperatures.json, Voltages, Currents,
// Powers). Each list is read and decoded anew on every call; a missing or
// malformed list (one record that does not decode) is empty.
class Sensors {
 public:
  Sensors() = delete;
  static std::vector<Sensor> temperatures();
  static std::vector<Sensor> voltages();
  static std::vector<Sensor> currents();
  static std::vector<Sensor> powers();
  // The four lists joined in that order.
  static std::vector<Sensor> all();

  // A list from JSON text (empty when it does not decode), and the bundle's
  // list of that resource name.
  static std::vector<Sensor> parse(std::string_view json);
  static std::vector<Sensor> load(std::string_view resourceName);
};

}  // namespace Auxilo
