/*
 * Models devices with one or two battery levels, picks their symbols and converts them to and from
 * a keyed record. The base class writes and reads the common fields through encodeFields() and
 * decodeBase(); the two-battery class adds its own levels around those calls. Decoding funnels
 * through read(), which checks kind and range and throws with the path of the offending key. Two
 * devices count as the same when their serials match without regard to case, while id_ differs for
 * each copy.
 */
#include "Bluvia/Model/BatteryDevice.h"

#include <cmath>
#include <functional>
#include <limits>

#include "Baselith/Foundation/Images.h"
#include "Baselith/Foundation/String.h"
#include "Bluvia/Model/Manufacturers.h"
#include "Bluvia/Model/Resources.h"

namespace Bluvia {

using Baselith::AnyDecodable;
using Baselith::AnyEncodable;
using Baselith::CodingKey;
using Baselith::CodingPath;
using Baselith::DecodingError;

namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

[[noreturn]] void mismatch(const CodingPath& path, const std::string& key, const std::string& description) {
  throw DecodingError(DecodingError::Kind::typeMismatch,
                      {Baselith::appended(path, CodingKey::key(key)), description, nullptr});
}

// A stored null counts as a missing key. This lets the null levels written by DoubleBatteryDevice
// come back as absent.
const std::any* find(const std::map<std::string, AnyDecodable>& record, const std::string& key) {
  auto it = record.find(key);
  if (it == record.end()) return nullptr;
  if (it->second.value().type() == typeid(Baselith::Null)) return nullptr;
  return &it->second.value();
}

// Accepts both integer forms a decoder may deliver, as long as the value fits the signed one.
// Booleans, floating-point numbers and text give no result.
std::optional<std::int64_t> integer(const std::any& value) {
  if (auto* i = std::any_cast<std::int64_t>(&value)) return *i;
  if (auto* u = std::any_cast<std::uint64_t>(&value); u && *u <= std::uint64_t(INT64_MAX)) {
    return static_cast<std::int64_t>(*u);
  }
  return std::nullopt;
}

// A required or optional key of the record, converted; throws when the
// value is there but of the wrong kind or out of range.
template <typename T>
std::optional<T> read(const std::map<std::string, AnyDecodable>& record, const std::string& key, const CodingPath& path,
                      bool required) {
  // Null comes back only for an optional key, so callers may dereference the result directly when
  // they pass required as true.
  const std::any* value = find(record, key);
  if (!value) {
    if (required) {
      throw DecodingError(DecodingError::Kind::dataCorrupted, {Baselith::appended(path, CodingKey::key(key)),
                                                               "No value for key \"" + key + "\".", nullptr});
    }
    return std::nullopt;
  }
  if constexpr (std::is_same_v<T, bool>) {
    if (auto* b = std::any_cast<bool>(value)) return *b;
    mismatch(path, key, "Expected a Boolean.");
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (auto* s = std::any_cast<std::string>(value)) return *s;
    mismatch(path, key, "Expected text.");
  } else {
    auto n = integer(*value);
    if (!n) mismatch(path, key, "Expected an integer.");
    // Checks against the target type, not against a sensible level: for an 8-bit level 255 passes,
    // 300 and -1 throw. The upper check is skipped for 8-byte types, because the value already
    // fits 64 signed bits and the comparison limit might not.
    if (*n < std::int64_t(std::numeric_limits<T>::min()) || (std::is_unsigned_v<T> && *n < 0) ||
        (sizeof(T) < 8 && *n > std::int64_t(std::numeric_limits<T>::max()))) {
      throw DecodingError(DecodingError::Kind::dataCorrupted,
                          {Baselith::appended(path, CodingKey::key(key)),
                           "The number " + std::to_string(*n) + " does not fit.", nullptr});
    }
    return static_cast<T>(*n);
  }
}

std::optional<std::uint8_t> levelFromPercent(const platform::Number& percent) {
  if (percent.isFloatingPoint()) {
    float f = percent.floatValue();
    if (std::isnan(f)) return std::nullopt;
    if (f > 0.0f && f <= 1.0f) {
      float scaled = f * 100.0f;
      // Fractions are cut, not rounded: 0.755 gives 75, and 0.005 gives level 0 rather than an
      // absent one.
      return static_cast<std::uint8_t>(std::trunc(scaled));
    }
    double d = percent.doubleValue();
    // The upper bound is 101 so that 100.9 is still accepted and cut to 100. Values just above 1
    // are percentages already: 1.5 gives 1.
    if (d >= 1.0 && d < 101.0) return static_cast<std::uint8_t>(std::trunc(d));
    return std::nullopt;
  }
  if (percent.kind() == platform::NumberKind::UInt64 || percent.kind() == platform::NumberKind::UInt ||
      percent.kind() == platform::NumberKind::UInt32 || percent.kind() == platform::NumberKind::UInt16 ||
      percent.kind() == platform::NumberKind::UInt8) {
    // Unsigned kinds are read as unsigned, so a huge value stays huge and is refused instead of
    // passing through a signed conversion.
    std::uint64_t n = percent.unsignedLongLongValue();
    if (n >= 1 && n <= 100) return static_cast<std::uint8_t>(n);
    return std::nullopt;
  }
  std::int64_t n = percent.longLongValue();
  if (n >= 1 && n <= 100) return static_cast<std::uint8_t>(n);
  return std::nullopt;
}

}  // namespace

// ---- BatteryDevice ----

BatteryDevice::BatteryDevice() : id_(UUID::make()), serial_(Baselith::newUUID()) {}

// Delegates first, so the device starts with a fresh id and a generated serial; a later
// setIdentity or decodeBase replaces the serial.
BatteryDevice::BatteryDevice(DeviceType type, std::string name) : BatteryDevice() {
  type_ = type;
  name_ = std::move(name);
}

// A copy gets its own id but keeps the serial, so it still compares equal to its source. A new
// field must be added both here and in operator=, since neither is generated.
BatteryDevice::BatteryDevice(const BatteryDevice& other)
    : isCharging_(other.isCharging_),
      internalName_(other.internalName_),
      type_(other.type_),
      batteryLevel_(other.batteryLevel_),
      id_(UUID::make()),
      name_(other.name_),
      productId_(other.productId_),
      vendorId_(other.vendorId_),
      serial_(other.serial_),
      manufacturer_(other.manufacturer_) {}

// The target keeps its own id and takes over everything else, including the serial that decides
// equality.
BatteryDevice& BatteryDevice::operator=(const BatteryDevice& other) {
  if (this == &other) return *this;
  auto id = id_;
  isCharging_ = other.isCharging_;
  internalName_ = other.internalName_;
  type_ = other.type_;
  batteryLevel_ = other.batteryLevel_;
  name_ = other.name_;
  productId_ = other.productId_;
  vendorId_ = other.vendorId_;
  serial_ = other.serial_;
  manufacturer_ = other.manufacturer_;
  id_ = id;
  return *this;
}

// The type decides first. The name matters only for a charging case, where it selects the variant,
// and for an undefined type, where it is searched for known words.
platform::ImageRef BatteryDevice::image() const {
  const std::string lower = lowercased(name_);
  auto symbol = [](std::string_view name) { return Baselith::Images::symbol(name); };
  switch (type_) {
    case DeviceType::keyboard:
      return symbol("keyboard");
    case DeviceType::mouse:
      return symbol("touchmouse");
    case DeviceType::trackpad:
      return symbol("rectangle");
    case DeviceType::headphones:
    case DeviceType::headset:
      return symbol("headphones");
    case DeviceType::chargingCase:
      return symbol(contains(lower, "pro") ? "airpodspro.chargingcase.wireless" : "airpods.chargingcase");
    case DeviceType::lowEnergy:
      return symbol("dot.radiowaves.right");
    case DeviceType::undefined:
      break;
  }
  // The order goes from special to general, because the plain "airpods" test would also catch the
  // names above it. "AirPods Pro" reaches the second test, "AirPods Max" the third, and "AirPods"
  // alone the fourth.
  if (contains(lower, "airpods2")) return symbol("airpods.chargingcase");
  if (contains(lower, "airpods") && contains(lower, "pro")) return symbol("earbuds.pro");
  if (contains(lower, "airpods") && contains(lower, "max")) return symbol("headphones.large");
  if (contains(lower, "airpods")) return symbol("airpods");
  if (contains(lower, "beats") && contains(lower, "solo")) return symbol("beats.headphones");
  if (contains(lower, "beats") && contains(lower, "power")) return symbol("beats.powerbeats");
  // The type's text is lowercased as well, because it is searched for in a name that already is.
  if (contains(lower, "magic") && contains(lower, lowercased(rawValue(DeviceType::mouse)))) {
    return symbol("touchmouse");
  }
  return symbol("dot.radiowaves.right");
}

// Absent values leave their key out altogether. Neither id_ nor internalName_ is written, so a
// decoded device has a new id and no internal name from the record.
void BatteryDevice::encodeFields(Fields& fields) const {
  fields["isCharging"] = AnyEncodable(isCharging_);
  fields["type"] = AnyEncodable(std::string(rawValue(type_)));
  if (batteryLevel_) fields["batteryLevel"] = AnyEncodable(*batteryLevel_);
  fields["name"] = AnyEncodable(name_);
  if (productId_) fields["productId"] = AnyEncodable(*productId_);
  fields["serial"] = AnyEncodable(serial_);
  if (manufacturer_) fields["manufacturer"] = AnyEncodable(*manufacturer_);
  if (vendorId_) fields["vendorId"] = AnyEncodable(*vendorId_);
}

void BatteryDevice::encode(Baselith::Encoder& encoder) const {
  Fields fields;
  encodeFields(fields);
  encoder.singleValueContainer().encode(fields);
}

BatteryDevice::Record BatteryDevice::readRecord(Baselith::Decoder& decoder) {
  return decoder.singleValueContainer().decode<Record>();
}

// Fields are assigned one after another, so a throw midway leaves the object half filled. The
// decode functions therefore fill a local device, which is discarded when an error passes through.
void BatteryDevice::decodeBase(const Record& record, const CodingPath& path) {
  isCharging_ = *read<bool>(record, "isCharging", path, true);
  std::string typeText = *read<std::string>(record, "type", path, true);
  auto type = deviceTypeFromRawValue(typeText);
  // An unknown type text is an error here, whereas setIdentity ignores one.
  if (!type) {
    throw DecodingError(DecodingError::Kind::dataCorrupted,
                        {Baselith::appended(path, CodingKey::key("type")),
                         "Cannot initialize DeviceType from invalid value " + typeText, nullptr});
  }
  type_ = *type;
  batteryLevel_ = read<std::uint8_t>(record, "batteryLevel", path, false);
  name_ = *read<std::string>(record, "name", path, true);
  productId_ = read<std::int64_t>(record, "productId", path, false);
  serial_ = *read<std::string>(record, "serial", path, true);
  manufacturer_ = read<std::string>(record, "manufacturer", path, false);
  vendorId_ = read<std::uint16_t>(record, "vendorId", path, false);
}

std::optional<std::uint8_t> BatteryDevice::optionalLevel(const Record& record, const std::string& key,
                                                         const CodingPath& path) {
  return read<std::uint8_t>(record, key, path, false);
}

BatteryDevice BatteryDevice::decode(Baselith::Decoder& decoder) {
  BatteryDevice device;
  device.decodeBase(readRecord(decoder), decoder.codingPath());
  return device;
}

// The vendor number is used only to look up the manufacturer's name; vendorId_ is not touched. A
// missing or unknown type text keeps the type given by the constructor.
void BatteryDevice::setIdentity(std::string serial, std::uint16_t vendorId, std::optional<std::int64_t> productId,
                                const std::optional<std::string>& typeString) {
  serial_ = std::move(serial);
  manufacturer_ = Manufacturers::name(vendorId);
  productId_ = productId;
  if (typeString) {
    if (auto type = deviceTypeFromRawValue(*typeString)) type_ = *type;
  }
}

// Name, type and levels play no part: devices with serials "ab-1" and "AB-1" are equal whatever
// else differs.
bool operator==(const BatteryDevice& a, const BatteryDevice& b) {
  return lowercased(a.serial_) == lowercased(b.serial_);
}

// Lowercases like operator==, so equal devices hash alike. Change the two together, or hashed
// containers will miss equal devices.
std::size_t BatteryDevice::hashValue() const { return std::hash<std::string>{}(lowercased(serial_)); }

// ---- SingleBatteryDevice ----

SingleBatteryDevice::SingleBatteryDevice(DeviceType type, std::string name, const platform::Number& percent)
    : BatteryDevice(type, std::move(name)) {
  // A percentage outside the accepted range leaves the level absent instead of failing the
  // construction.
  batteryLevel_ = levelFromPercent(percent);
}

SingleBatteryDevice::SingleBatteryDevice(std::string name, std::string serial, std::uint16_t vendorId,
                                         std::optional<std::int64_t> productId, std::uint8_t level,
                                         std::optional<std::string> typeString)
    : BatteryDevice(DeviceType::undefined, std::move(name)) {
  setIdentity(std::move(serial), vendorId, productId, typeString);
  // Set here because setIdentity only derives the manufacturer from this number.
  vendorId_ = vendorId;
  // Taken as given, without the range check that the percentage constructor applies.
  batteryLevel_ = level;
}

SingleBatteryDevice SingleBatteryDevice::decode(Baselith::Decoder& decoder) {
  SingleBatteryDevice device;
  device.decodeBase(readRecord(decoder), decoder.codingPath());
  return device;
}

// The samples pass integers, so 100, 66 and 33 are taken as percentages unchanged.
std::shared_ptr<SingleBatteryDevice> SingleBatteryDevice::sampleKeyboard() {
  return std::make_shared<SingleBatteryDevice>(DeviceType::keyboard, "Test Keyboard", platform::Number::fromInt(100));
}
std::shared_ptr<SingleBatteryDevice> SingleBatteryDevice::sampleMouse() {
  return std::make_shared<SingleBatteryDevice>(DeviceType::mouse, "Test Magic Mouse", platform::Number::fromInt(66));
}
std::shared_ptr<SingleBatteryDevice> SingleBatteryDevice::sampleTrackpad() {
  return std::make_shared<SingleBatteryDevice>(DeviceType::trackpad, "Test Trackpad", platform::Number::fromInt(33));
}

// ---- DoubleBatteryDevice ----

DoubleBatteryDevice::DoubleBatteryDevice(std::string name, std::string serial, std::uint16_t vendorId,
                                         std::optional<std::int64_t> productId, std::optional<std::uint8_t> firstLevel,
                                         std::optional<std::uint8_t> secondLevel, std::optional<std::string> typeString)
    : BatteryDevice(DeviceType::headphones, std::move(name)) {
  // The type starts as headphones and changes only if typeString names a known type.
  setIdentity(std::move(serial), vendorId, productId, typeString);
  firstLevel_ = firstLevel;
  secondLevel_ = secondLevel;
}

platform::ImageRef DoubleBatteryDevice::leftImage() const {
  const std::string lower = lowercased(name_);
  // "Pro" must be tested before the plain "airpods", which matches those names too. Only the name
  // counts here, not the type; a name without a known word gets the lettered circle. rightImage
  // follows the same order.
  if (contains(lower, "airpods") && contains(lower, "pro")) return Baselith::Images::symbol("airpodpro.left");
  if (contains(lower, "airpods")) return Baselith::Images::symbol("airpod.left");
  if (contains(lower, "beats")) return Baselith::Images::symbol("beats.powerbeatspro.left");
  return Baselith::Images::symbol("l.circle.fill");
}

platform::ImageRef DoubleBatteryDevice::rightImage() const {
  const std::string lower = lowercased(name_);
  if (contains(lower, "airpods") && contains(lower, "pro")) return Baselith::Images::symbol("airpodpro.right");
  if (contains(lower, "airpods")) return Baselith::Images::symbol("airpod.right");
  if (contains(lower, "beats")) return Baselith::Images::symbol("beats.powerbeatspro.right");
  return Baselith::Images::symbol("r.circle.fill");
}

void DoubleBatteryDevice::encode(Baselith::Encoder& encoder) const {
  Fields fields;
  encodeFields(fields);
  // Both keys are written even when a level is absent, then as null, unlike the optional base
  // fields, whose keys are left out. Reading treats the two forms alike.
  fields["firstLevel"] = firstLevel_ ? AnyEncodable(*firstLevel_) : AnyEncodable(Baselith::Null{});
  fields["secondLevel"] = secondLevel_ ? AnyEncodable(*secondLevel_) : AnyEncodable(Baselith::Null{});
  encoder.singleValueContainer().encode(fields);
}

DoubleBatteryDevice DoubleBatteryDevice::decode(Baselith::Decoder& decoder) {
  DoubleBatteryDevice device;
  // The record is decoded once and shared by the base fields and the two levels, so the decoder's
  // container is not read a second time.
  Record record = readRecord(decoder);
  device.decodeBase(record, decoder.codingPath());
  device.firstLevel_ = optionalLevel(record, "firstLevel", decoder.codingPath());
  device.secondLevel_ = optionalLevel(record, "secondLevel", decoder.codingPath());
  return device;
}

std::shared_ptr<DoubleBatteryDevice> DoubleBatteryDevice::sampleEarbuds() {
  // 615 only selects the manufacturer's name. Without a type text the device stays headphones, and
  // both sides report 50.
  return std::make_shared<DoubleBatteryDevice>("Test AirPods", "00-11-22-33", 615, std::nullopt, 50, 50, std::nullopt);
}

}  // namespace Bluvia
