// Battery-device records: levels from numbers, constructors, equality,
// symbol images and the coded form (property lists both ways).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "Baselith/Foundation/AnyCodable.h"
#include "Baselith/Foundation/PropertyListCoding.h"
#include "Bluvia/Model/BatteryDevice.h"
#include "Bluvia/Model/Manufacturers.h"
#include "platform/core/Locale.h"

namespace Bluvia {
namespace {

using platform::Number;

Baselith::Data encodeToPlist(const BatteryDevice& device) { return Baselith::PropertyListEncoder{}.encode(device); }

// The keys and values of a coded record, as read back generically.
std::map<std::string, std::any> codedFields(const BatteryDevice& device) {
  // Reading the record back without the device's own decoder shows which keys were really written.
  // The cast throws if the top level is not a dictionary.
  auto any = Baselith::PropertyListDecoder{}.decode<Baselith::AnyDecodable>(encodeToPlist(device));
  return std::any_cast<std::map<std::string, std::any>>(any.value());
}

// A list at the top level of a document.
struct List {
  // The wrapper gives a plain vector the encode method the encoder calls, and writes it as the
  // document's root with no key around it.
  std::vector<SingleBatteryDevice> devices;
  void encode(Baselith::Encoder& encoder) const { encoder.singleValueContainer().encode(devices); }
};

// Sends a hand-made record through a real property list, so malformed values meet the same
// decoding path as stored ones.
template <typename T>
T decodeFrom(const Baselith::AnyEncodable& record) {
  return Baselith::PropertyListDecoder{}.decode<T>(Baselith::PropertyListEncoder{}.encode(record));
}

TEST(DeviceTypeTest, RawValuesMatchExactly) {
  EXPECT_EQ(rawValue(DeviceType::undefined), "undefined");
  EXPECT_EQ(rawValue(DeviceType::lowEnergy), "Low Energy");
  EXPECT_EQ(rawValue(DeviceType::chargingCase), "CHARGING_CASE");
  // Each listed type has to survive the trip to its raw value and back, which also catches two
  // types sharing one text.
  for (DeviceType type : allDeviceTypes) EXPECT_EQ(deviceTypeFromRawValue(rawValue(type)), type);
  // Matching is case-sensitive: the raw value is "Keyboard", so the lower-case form finds nothing.
  EXPECT_EQ(deviceTypeFromRawValue("keyboard"), std::nullopt);
  EXPECT_EQ(deviceTypeFromRawValue("Speaker"), std::nullopt);
  platform::ScopedLocale english("en_US");
  EXPECT_EQ(description(DeviceType::trackpad), "Trackpad");
}

TEST(SingleBatteryDeviceTest, LevelFromNumber) {
  struct Case {
    Number percent;
    std::optional<std::uint8_t> level;
  };
  // Real numbers above 0 and up to 1 are fractions of the whole; other numbers are percentages.
  // Digits after the point are dropped, not rounded: 0.999 gives 99 and 85.7 gives 85. Yet 0.29
  // must give 29, although 0.29 * 100 is 28.999999999999996 in double arithmetic, so cutting off
  // the plain product would be one short. A tiny fraction such as 0.005 gives level 0, while an
  // exact zero gives no level at all.
  const Case cases[] = {
      {Number::fromDouble(0.5), 50},
      {Number::fromDouble(0.29), 29},
      {Number::fromDouble(0.999), 99},
      {Number::fromDouble(0.005), 0},
      {Number::fromDouble(1.0), 100},  // a real number 1 is the whole
      {Number::fromInt(1), 1},         // an integer 1 is one percent
      {Number::fromInt(100), 100},
      {Number::fromUInt8(85), 85},
      {Number::fromDouble(85.7), 85},
      {Number::fromInt(0), std::nullopt},
      {Number::fromInt(101), std::nullopt},
      {Number::fromInt(-5), std::nullopt},
      {Number::fromDouble(0.0), std::nullopt},
      {Number::fromDouble(std::nan("")), std::nullopt},
      {Number::fromDouble(1e300), std::nullopt},
      {Number::fromDouble(-1e300), std::nullopt},
      {Number::fromDouble(std::numeric_limits<double>::infinity()), std::nullopt},
  };
  // NaN, the infinity and the huge values need a range check before any conversion, because
  // casting a double that does not fit an integer type is undefined in C++.
  for (const auto& c : cases) {
    SingleBatteryDevice device(DeviceType::mouse, "Mouse", c.percent);
    EXPECT_EQ(device.batteryLevel(), c.level) << c.percent.description();
    EXPECT_EQ(device.type(), DeviceType::mouse);
  }
}

TEST(SingleBatteryDeviceTest, ConstructorsAndSamples) {
  platform::ScopedLocale english("en_US");
  SingleBatteryDevice apple("Magic Keyboard", "AA:BB", 76, 615, 80, std::string("Keyboard"));
  EXPECT_EQ(apple.manufacturer(), "Apple Inc.");
  EXPECT_EQ(apple.vendorId(), 76);
  EXPECT_EQ(apple.productId(), 615);
  EXPECT_EQ(apple.batteryLevel(), 80);
  EXPECT_EQ(apple.type(), DeviceType::keyboard);
  EXPECT_FALSE(apple.internalName());

  // 615 stands in the vendor position here, where the record above has it as the product. The type
  // text is matched exactly, so "keyboard" yields undefined instead of an error.
  SingleBatteryDevice unknown("Thing", "x", 615, std::nullopt, 10, std::string("keyboard"));
  EXPECT_EQ(unknown.type(), DeviceType::undefined);
  EXPECT_EQ(unknown.manufacturer(), Manufacturers::name(615));
  EXPECT_EQ(Manufacturers::name(615), "Unknown Manufacturer");
  EXPECT_EQ(Manufacturers::name(1133), "Logitech Inc.");
  // The table itself has no entry for this number; a lookup by name() supplies the fallback text
  // for numbers it lacks.
  EXPECT_EQ(Manufacturers::names().count(1452), 0u);

  EXPECT_EQ(SingleBatteryDevice::sampleKeyboard()->batteryLevel(), 100);
  EXPECT_EQ(SingleBatteryDevice::sampleMouse()->batteryLevel(), 66);
  EXPECT_EQ(SingleBatteryDevice::sampleTrackpad()->name(), "Test Trackpad");
  // This compares the pointers, not the records: each call has to build a new object.
  EXPECT_NE(SingleBatteryDevice::sampleMouse(), SingleBatteryDevice::sampleMouse());

  auto earbuds = DoubleBatteryDevice::sampleEarbuds();
  EXPECT_EQ(earbuds->type(), DeviceType::headphones);
  EXPECT_EQ(earbuds->firstLevel(), 50);
  EXPECT_EQ(earbuds->secondLevel(), 50);
  // A double record keeps its charge in the two side levels and leaves the single level empty. It
  // still has a manufacturer text although it has no vendor number.
  EXPECT_FALSE(earbuds->batteryLevel());
  EXPECT_EQ(earbuds->manufacturer(), "Unknown Manufacturer");
  EXPECT_FALSE(earbuds->vendorId());
}

TEST(BatteryDeviceTest, EqualityIgnoresLetterCaseAndClass) {
  // Name, level and class all differ; only the serial agrees, and that only when letter case is
  // ignored. The hash has to ignore case as well, or equal records could land in different buckets
  // and the set below would hold both.
  SingleBatteryDevice upper("A", "AA:BB:CC", 76, std::nullopt, 1, std::nullopt);
  DoubleBatteryDevice lower("B", "aa:bb:cc", 76, std::nullopt, 1, 2, std::nullopt);
  EXPECT_TRUE(upper == lower);
  EXPECT_EQ(upper.hashValue(), lower.hashValue());
  std::unordered_set<std::shared_ptr<BatteryDevice>, BatteryDeviceHash, BatteryDeviceEqual> set;
  auto first = std::make_shared<SingleBatteryDevice>(upper);
  set.insert(first);
  set.insert(std::make_shared<DoubleBatteryDevice>(lower));
  ASSERT_EQ(set.size(), 1u);
  // Inserting an equal element leaves the set unchanged, so the record that came first stays and
  // the later one is dropped.
  EXPECT_EQ(*set.begin(), first);
  // Fresh records get fresh serials and identities; a copy is a new record.
  BatteryDevice a(DeviceType::mouse, "m"), b(DeviceType::mouse, "m");
  // Type and name are the same, but each record was given its own serial, and the serial decides.
  EXPECT_FALSE(a == b);
  BatteryDevice copy(a);
  EXPECT_TRUE(copy == a);
  // The copy takes over the serial, which makes it equal, but not the id. Code that tracks records
  // by id therefore sees two.
  EXPECT_NE(copy.id(), a.id());
  EXPECT_EQ(a.serial().size(), 36u);
}

TEST(BatteryDeviceTest, Images) {
  struct Case {
    DeviceType type;
    const char* name;
    const char* symbol;
  };
  // A specific type decides first, so a keyboard named "AirPods" still gets the keyboard symbol. A
  // charging case uses its name only to pick the variant. With an undefined type the name decides,
  // and the narrower match must win: "AirPods Pro" and "My AirPods2 Case" both contain "AirPods"
  // but must not get its plain symbol. "Keyboard" is not among the recognised names and ends at
  // the general symbol.
  const Case cases[] = {
      {DeviceType::keyboard, "AirPods", "keyboard"},
      {DeviceType::mouse, "x", "touchmouse"},
      {DeviceType::trackpad, "x", "rectangle"},
      {DeviceType::headset, "x", "headphones"},
      {DeviceType::chargingCase, "AirPods Pro Case", "airpodspro.chargingcase.wireless"},
      {DeviceType::chargingCase, "Case", "airpods.chargingcase"},
      {DeviceType::lowEnergy, "x", "dot.radiowaves.right"},
      {DeviceType::undefined, "My AirPods2 Case", "airpods.chargingcase"},
      {DeviceType::undefined, "AirPods Pro", "earbuds.pro"},
      {DeviceType::undefined, "AirPods Max", "headphones.large"},
      {DeviceType::undefined, "AirPods", "airpods"},
      {DeviceType::undefined, "Beats Solo3", "beats.headphones"},
      {DeviceType::undefined, "Powerbeats Pro", "beats.powerbeats"},
      {DeviceType::undefined, "Magic Mouse 2", "touchmouse"},
      {DeviceType::undefined, "Keyboard", "dot.radiowaves.right"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BatteryDevice(c.type, c.name).image()->name(), c.symbol) << c.name;
  }
  // Joins both symbol names with a space so that one comparison covers the pair. The name may
  // match in the middle, as in "My AirPods", and an unrecognised name falls back to the lettered
  // circles.
  auto sides = [](const char* name) {
    DoubleBatteryDevice d(name, "s", 76, std::nullopt, 1, 1, std::nullopt);
    return d.leftImage()->name() + " " + d.rightImage()->name();
  };
  EXPECT_EQ(sides("AirPods Pro"), "airpodpro.left airpodpro.right");
  EXPECT_EQ(sides("My AirPods"), "airpod.left airpod.right");
  EXPECT_EQ(sides("Beats Flex"), "beats.powerbeatspro.left beats.powerbeatspro.right");
  EXPECT_EQ(sides("Earbuds"), "l.circle.fill r.circle.fill");
}

TEST(BatteryDeviceCodingTest, MinimalRecordWritesFourKeysAndReadsBack) {
  BatteryDevice device(DeviceType::trackpad, "Pad");
  device.setSerial("AA:BB");
  // The internal name is set on purpose: it must not appear among the coded keys and so is missing
  // again after decoding.
  device.setInternalName("iPad8,1");
  auto fields = codedFields(device);
  // std::map iterates in key order, so the list can be compared with a sorted one. Values that are
  // absent, such as the level and the vendor, leave out their key altogether.
  std::vector<std::string> keys;
  for (const auto& [key, value] : fields) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"isCharging", "name", "serial", "type"}));
  EXPECT_EQ(std::any_cast<std::string>(fields["type"]), "Trackpad");

  // A base record is read back as a single-battery one. That works because the keys it lacks are
  // optional and come back as empty values.
  auto back = Baselith::PropertyListDecoder{}.decode<SingleBatteryDevice>(encodeToPlist(device));
  EXPECT_EQ(back.serial(), "AA:BB");
  EXPECT_EQ(back.name(), "Pad");
  EXPECT_EQ(back.type(), DeviceType::trackpad);
  EXPECT_FALSE(back.isCharging());
  EXPECT_FALSE(back.batteryLevel());
  EXPECT_FALSE(back.productId());
  EXPECT_FALSE(back.vendorId());
  EXPECT_FALSE(back.manufacturer());
  EXPECT_FALSE(back.internalName());
  // The id is not coded, so the decoded record gets one of its own even though the serial is kept.
  EXPECT_NE(back.id(), device.id());
}

TEST(BatteryDeviceCodingTest, FullRecordsRoundTrip) {
  SingleBatteryDevice single("Mouse", "AA:BB", 76, -7, 42, std::string("Mouse"));
  // A record decoded without this step reads false, so only a true value can show that the flag
  // survives coding.
  single.setIsCharging(true);
  auto fields = codedFields(single);
  // The four keys of a minimal record plus batteryLevel, productId, vendorId and manufacturer make
  // eight.
  EXPECT_EQ(fields.size(), 8u);
  // The generic reader yields integers as 64-bit values, and any_cast demands that exact type.
  EXPECT_EQ(std::any_cast<std::int64_t>(fields["vendorId"]), 76);
  auto back = Baselith::PropertyListDecoder{}.decode<SingleBatteryDevice>(encodeToPlist(single));
  EXPECT_TRUE(back.isCharging());
  EXPECT_EQ(back.batteryLevel(), 42);
  // A negative product number must come back with its sign.
  EXPECT_EQ(back.productId(), -7);
  EXPECT_EQ(back.vendorId(), 76);
  EXPECT_EQ(back.manufacturer(), "Apple Inc.");
  EXPECT_EQ(back.type(), DeviceType::mouse);

  // A double record made with vendor 76 names the maker but codes no vendor.
  DoubleBatteryDevice buds("AirPods", "s", 76, std::nullopt, 30, std::nullopt, std::nullopt);
  auto doubleFields = codedFields(buds);
  EXPECT_EQ(doubleFields.count("vendorId"), 0u);
  EXPECT_EQ(std::any_cast<std::string>(doubleFields["manufacturer"]), "Apple Inc.");
  // An absent side level is written as an explicit null, unlike the single level, whose key is
  // left out. If the key were missing, operator[] would insert an empty std::any, whose type is
  // void, and the check would fail.
  EXPECT_EQ(doubleFields["secondLevel"].type(), typeid(Baselith::Null));
  auto budsBack =
      Baselith::PropertyListDecoder{}.decode<DoubleBatteryDevice>(Baselith::PropertyListEncoder{}.encode(buds));
  EXPECT_EQ(budsBack.firstLevel(), 30);
  EXPECT_FALSE(budsBack.secondLevel());

  // Lists, as the shared store carries them (binary property list).
  std::vector<SingleBatteryDevice> list{single, *SingleBatteryDevice::sampleKeyboard()};
  // Only the encoder is told about the binary format; the decoder has to recognise it from the
  // data.
  Baselith::PropertyListEncoder binary;
  binary.outputFormat = Baselith::PropertyListFormat::binary;
  auto decoded = Baselith::PropertyListDecoder{}.decode<std::vector<SingleBatteryDevice>>(binary.encode(List{list}));
  ASSERT_EQ(decoded.size(), 2u);
  // The second element is checked because it shows that the order is kept and that both records
  // are read in full.
  EXPECT_EQ(decoded[1].name(), "Test Keyboard");
}

TEST(BatteryDeviceCodingTest, BadRecordsFailToDecode) {
  using Baselith::AnyEncodable;
  // Builds a valid record with some fields replaced. The extra entries go in first, and emplace
  // keeps the first value given for a key, so {"type", "CHARGING_CASE"} wins over the default
  // "Keyboard". Adding the defaults first would silently discard the replacements.
  auto record = [](std::initializer_list<std::pair<Baselith::AnyHashable, AnyEncodable>> extra) {
    std::vector<std::pair<Baselith::AnyHashable, AnyEncodable>> entries(extra);
    for (auto base : std::initializer_list<std::pair<Baselith::AnyHashable, AnyEncodable>>{
             {"isCharging", false}, {"type", "Keyboard"}, {"name", "K"}, {"serial", "S"}}) {
      entries.push_back(base);
    }
    Baselith::AnyHashableMap map;
    for (auto& [key, value] : entries) map.emplace(key, value.value());
    return AnyEncodable(map);
  };
  // The unchanged record has to decode, or the failures expected below could come from the
  // defaults and prove nothing.
  EXPECT_EQ(decodeFrom<SingleBatteryDevice>(record({})).type(), DeviceType::keyboard);
  EXPECT_EQ(decodeFrom<SingleBatteryDevice>(record({{"type", "CHARGING_CASE"}})).type(), DeviceType::chargingCase);
  // Decoding is stricter than the constructors: an unknown type text is an error here and does not
  // become undefined. Numbers out of range are refused, not wrapped; 300 cut to eight bits would
  // otherwise read as 44. Text such as "50" is not converted to a number.
  const std::vector<std::pair<const char*, AnyEncodable>> bad = {
      {"type", "Speaker"},    {"type", "keyboard"},  {"batteryLevel", 300}, {"batteryLevel", -1},
      {"batteryLevel", "50"}, {"isCharging", "yes"}, {"vendorId", 70000},   {"name", 5},
  };
  for (const auto& [key, value] : bad) {
    EXPECT_THROW(decodeFrom<SingleBatteryDevice>(record({{key, value}})), Baselith::DecodingError) << key;
  }
  // The serial is required, so leaving it out is an error, while a missing level is accepted.
  Baselith::AnyHashableMap missingSerial{
      {"isCharging", false}, {"type", std::string("Mouse")}, {"name", std::string("M")}};
  EXPECT_THROW(decodeFrom<SingleBatteryDevice>(AnyEncodable(missingSerial)), Baselith::DecodingError);
  // A document whose root is a bare string has to fail with the same error type, so callers need
  // only one handler.
  EXPECT_THROW(decodeFrom<SingleBatteryDevice>(AnyEncodable(std::string("not a record"))), Baselith::DecodingError);
  // A double record without "firstLevel" decodes with that level absent.
  auto buds = decodeFrom<DoubleBatteryDevice>(record({{"secondLevel", 7}}));
  // The missing first level must not take over the second one's value; the two sides are read
  // independently.
  EXPECT_FALSE(buds.firstLevel());
  EXPECT_EQ(buds.secondLevel(), 7);
}

}  // namespace
}  // namespace Bluvia
