// Sensor kinds and the definition lists the module carries.

#include <gtest/gtest.h>

#include "Auxilo/Sensors/SensorType.h"
#include "Baselith/Foundation/Images.h"

using namespace Auxilo;

// Checks how an identifier's text picks a sensor's kind, which value, name, symbol and decimals
// belong to a kind, and how the definition lists are joined and parsed. The kind tests use fixed
// identifiers, while the list tests compare what the module carries with itself, so definitions
// can be added without changing the tests. Parsing is all or nothing: a malformed entry leaves the
// whole result empty.
TEST(SensorType, TheIdentifierDecidesTheKindByTheFirstTestThatHolds) {
  struct Case {
    const char* identifier;
    SensorType type;
  } cases[] = {
      {"TC0P", SensorType::thermal},     {"TCurrent", SensorType::thermal},  {"xThermalZone", SensorType::thermal},
      {"IVoltage", SensorType::current}, {"ICPU", SensorType::current},      {"aCurrentSense", SensorType::current},
      {"VCore", SensorType::voltage},    {"myVoltage", SensorType::voltage}, {"PCPU", SensorType::power},
      {"aPower", SensorType::unknown},   {"tcpu", SensorType::unknown},      {"F0Ac", SensorType::unknown},
      {"", SensorType::unknown},         {"thermal", SensorType::unknown},
  };
  // TCurrent is thermal although it contains Current, so the order of the tests matters. Matching
  // heeds case: tcpu and thermal stay unknown.
  for (const auto& c : cases) EXPECT_EQ(sensorTypeFromIdentifier(c.identifier), c.type) << c.identifier;
}

TEST(SensorType, KindsCarryTheirValuesNamesSymbolsAndDecimals) {
  for (unsigned v = 0; v <= 5; ++v) EXPECT_EQ(rawValue(*sensorTypeFromRawValue(v)), v);
  // Raw values run from 0 to 5 without a gap; the next one has no kind.
  EXPECT_FALSE(sensorTypeFromRawValue(6));
  EXPECT_EQ(localizedName(SensorType::thermal), "Temperature");
  EXPECT_EQ(localizedName(SensorType::fan), "Fan");
  // The decimals follow from the identifier here: VBAT counts as a voltage and gets 4, IBAT as a
  // current and gets 2.
  EXPECT_EQ(Sensor("VBAT", "Battery", 12.1).decimals(), 4);
  EXPECT_EQ(Sensor("IBAT", "Battery", 1).decimals(), 2);
  EXPECT_EQ(decimals(SensorType::fan), 0);
  EXPECT_EQ(symbolName(SensorType::unknown), "questionmark");
  // Every kind's symbol is in the icon set (no placeholder).
  auto names = Baselith::Images::symbolNames();
  for (auto type : allSensorTypes) {
    EXPECT_NE(std::find(names.begin(), names.end(), std::string(symbolName(type))), names.end());
  }
  EXPECT_EQ(Sensor("xyz", "?", std::nullopt).image(), Baselith::Images::symbol("questionmark"));
}

TEST(Sensors, TheFourListsAreJoinedInOrderAndEachHoldsItsKind) {
  auto temperatures = Sensors::temperatures();
  auto voltages = Sensors::voltages();
  auto currents = Sensors::currents();
  auto powers = Sensors::powers();
  // Stops here on an empty list: the loops below would pass without checking anything, and front()
  // and back() need an element.
  ASSERT_FALSE(temperatures.empty() || voltages.empty() || currents.empty() || powers.empty());
  for (auto& s : temperatures) EXPECT_EQ(s.type(), SensorType::thermal) << s.identifier;
  for (auto& s : voltages) EXPECT_EQ(s.type(), SensorType::voltage) << s.identifier;
  for (auto& s : currents) EXPECT_EQ(s.type(), SensorType::current) << s.identifier;
  for (auto& s : powers) EXPECT_EQ(s.type(), SensorType::power) << s.identifier;
  auto all = Sensors::all();
  ASSERT_EQ(all.size(), temperatures.size() + voltages.size() + currents.size() + powers.size());
  EXPECT_EQ(all.front(), temperatures.front());
  // The first voltage sits right after the last temperature, at the index equal to the number of
  // temperatures.
  EXPECT_EQ(all[temperatures.size()], voltages.front());
  EXPECT_EQ(all.back(), powers.back());
}

TEST(Sensors, AMissingOrMalformedListIsEmpty) {
  EXPECT_TRUE(Sensors::load("Missing").empty());
  EXPECT_TRUE(Sensors::parse(R"([{"Identifier": "TA"}])").empty());
  // The first entry is valid, yet the stray 5 after it empties the result instead of being
  // skipped.
  EXPECT_TRUE(Sensors::parse(R"([{"Identifier": "TA", "Description": "a"}, 5])").empty());
  EXPECT_TRUE(Sensors::parse("not json").empty());
  EXPECT_TRUE(Sensors::parse(R"({"Identifier": "TA", "Description": "a"})").empty());
  auto parsed = Sensors::parse(R"([{"Identifier": "TA", "Description": "a", "Value": 3}])");
  ASSERT_EQ(parsed.size(), 1u);
  // The whole number 3 in the JSON is accepted and read as a floating-point value.
  EXPECT_EQ(parsed[0].value, 3.0);
}
