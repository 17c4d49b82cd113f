#pragma once
// Battery-device records: one battery-powered peripheral (keyboard, mouse,
// trackpad, headphones, charging case) and its charge.
//
// Records are shared by reference (std::shared_ptr) and identified in lists
// by the object itself. Equality and hashing look only at the serial, in
// lower case, whatever the class: a single record and a low-energy record
// whose serials differ in letter case are equal. Copying a record makes a new
// record (with a new `id`).
//
// Coded form (Baselith coding framework, one keyed record):
//   "isCharging"   Boolean          always written, required
//   "type"         text             always written, required, one of the eight raw values
//   "batteryLevel" integer 0...255  written when present, optional
//   "name"         text             always written, required
//   "productId"    signed 64-bit    written when present, optional
//   "serial"       text             always written, required
//   "manufacturer" text             written when present, optional
//   "vendorId"     integer 0...65535 written when present, optional
// A double record adds "firstLevel" and "secondLevel", always written (null
// when absent); missing or null reads as absent. `internalName` and `id` are
// never coded. A required key that is missing, a value of the wrong type or
// out of range, or an unknown type text fails decoding (DecodingError).
//
// Not thread-safe: whoever shares a record between threads synchronises.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Baselith/Foundation/AnyCodable.h"
#include "Baselith/Foundation/Coding.h"
#include "Bluvia/Model/DeviceType.h"
#include "Bluvia/Model/UUID.h"
#include "platform/core/Image.h"
#include "platform/core/Number.h"

namespace Bluvia {

class BatteryDevice {
 public:
  // Every field at its initial value, then the kind and the name.
  BatteryDevice(DeviceType type, std::string name);
  virtual ~BatteryDevice() = default;
  BatteryDevice(const BatteryDevice& other);
  BatteryDevice& operator=(const BatteryDevice& other);
  BatteryDevice(BatteryDevice&&) = default;
  BatteryDevice& operator=(BatteryDevice&&) = default;

  bool isCharging() const { return isCharging_; }
  void setIsCharging(bool value) { isCharging_ = value; }
  // An internal model identifier (set by the low-energy finder); never coded.
  const std::optional<std::string>& internalName() const { return internalName_; }
  void setInternalName(std::optional<std::string> value) { internalName_ = std::move(value); }
  DeviceType type() const { return type_; }
  void setType(DeviceType value) { type_ = value; }
  // Charge in percent.
  std::optional<std::uint8_t> batteryLevel() const { return batteryLevel_; }
  void setBatteryLevel(std::optional<std::uint8_t> value) { batteryLevel_ = value; }
  // The record's identity object: made once per record, never coded or compared.
  const std::shared_ptr<const UUID>& id() const { return id_; }
  const std::string& name() const { return name_; }
  void setName(std::string value) { name_ = std::move(value); }
  std::optional<std::int64_t> productId() const { return productId_; }
  void setProductId(std::optional<std::int64_t> value) { productId_ = value; }
  std::optional<std::uint16_t> vendorId() const { return vendorId_; }
  void setVendorId(std::optional<std::uint16_t> value) { vendorId_ = value; }
  // The device's key: a hardware address or a peripheral identifier. A new
  // random UUID text until set.
  const std::string& serial() const { return serial_; }
  void setSerial(std::string value) { serial_ = std::move(value); }
  const std::optional<std::string>& manufacturer() const { return manufacturer_; }
  void setManufacturer(std::optional<std::string> value) { manufacturer_ = std::move(value); }

  // The symbol image chosen by kind, then by name.
  virtual platform::ImageRef image() const;

  virtual void encode(Baselith::Encoder& encoder) const;
  static BatteryDevice decode(Baselith::Decoder& decoder);

  // Equal when the lower-cased serials are equal.
  friend bool operator==(const BatteryDevice& a, const BatteryDevice& b);
  std::size_t hashValue() const;

 protected:
  using Record = std::map<std::string, Baselith::AnyDecodable>;
  using Fields = std::map<std::string, Baselith::AnyEncodable>;
  BatteryDevice();  // initial values, for decoding
  // The coded record as keyed values (a coded value that is no keyed record
  // fails with a type mismatch).
  static Record readRecord(Baselith::Decoder& decoder);
  // Reads the base keys into the fields; throws DecodingError.
  void decodeBase(const Record& record, const Baselith::CodingPath& path);
  // Reads an optional unsigned 8-bit value (missing or null: absent).
  static std::optional<std::uint8_t> optionalLevel(const Record& record, const std::string& key,
                                                   const Baselith::CodingPath& path);
  void encodeFields(Fields& fields) const;
  // Serial, maker (by vendor identifier), product identifier, and the kind
  // when the text is one of the raw values.
  void setIdentity(std::string serial, std::uint16_t vendorId, std::optional<std::int64_t> productId,
                   const std::optional<std::string>& typeString);

  bool isCharging_ = false;
  std::optional<std::string> internalName_;
  DeviceType type_ = DeviceType::undefined;
  std::optional<std::uint8_t> batteryLevel_;
  std::shared_ptr<const UUID> id_;
  std::string name_;
  std::optional<std::int64_t> productId_;
  std::optional<std::uint16_t> vendorId_;
  std::string serial_;
  std::optional<std::string> manufacturer_;

  friend class DoubleBatteryDevice;
  friend class LowEnergyDevice;
};

using BatteryDeviceRef = std::shared_ptr<BatteryDevice>;

// Hashing and equality for containers of records or of shared records.
struct BatteryDeviceHash {
  std::size_t operator()(const BatteryDevice& d) const { return d.hashValue(); }
  std::size_t operator()(const std::shared_ptr<BatteryDevice>& d) const { return d->hashValue(); }
};
struct BatteryDeviceEqual {
  bool operator()(const BatteryDevice& a, const BatteryDevice& b) const { return a == b; }
  bool operator()(const std::shared_ptr<BatteryDevice>& a, const std::shared_ptr<BatteryDevice>& b) const {
    return *a == *b;
  }
};

// A device with one battery.
class SingleBatteryDevice : public BatteryDevice {
 public:
  // `percent` is a fraction or a percentage: a floating-point number above 0
  // and at most 1 is a fraction (0.29 gives 29, truncated in single
  // precision); otherwise a number whose integer value is 1 to 100 is the
  // percentage (an integer 1 is one percent). Anything else, not-a-number
  // included, leaves the level absent.
  SingleBatteryDevice(DeviceType type, std::string name, const platform::Number& percent);
  // Kind `undefined` unless `typeString` is one of the eight raw values; the
  // maker from Manufacturers::name(vendorId); vendor identifier and level kept.
  SingleBatteryDevice(std::string name, std::string serial, std::uint16_t vendorId,
                      std::optional<std::int64_t> productId, std::uint8_t level, std::optional<std::string> typeString);

  static SingleBatteryDevice decode(Baselith::Decoder& decoder);

  // New records on every call ("Test Keyboard" 100, "Test Magic Mouse" 66, "Test Trackpad" 33).
  static std::shared_ptr<SingleBatteryDevice> sampleKeyboard();
  static std::shared_ptr<SingleBatteryDevice> sampleMouse();
  static std::shared_ptr<SingleBatteryDevice> sampleTrackpad();

 private:
  SingleBatteryDevice() = default;
};

// A device with two batteries (left and right earbud). `batteryLevel` is not
// used by the constructor.
class DoubleBatteryDevice : public BatteryDevice {
 public:
  // Kind `headphones` unless `typeString` is a raw value; the maker from
  // Manufacturers::name(vendorId); the vendor identifier itself is not kept.
  DoubleBatteryDevice(std::string name, std::string serial, std::uint16_t vendorId,
                      std::optional<std::int64_t> productId, std::optional<std::uint8_t> firstLevel,
                      std::optional<std::uint8_t> secondLevel, std::optional<std::string> typeString);

  std::optional<std::uint8_t> firstLevel() const { return firstLevel_; }
  void setFirstLevel(std::optional<std::uint8_t> value) { firstLevel_ = value; }
  std::optional<std::uint8_t> secondLevel() const { return secondLevel_; }
  void setSecondLevel(std::optional<std::uint8_t> value) { secondLevel_ = value; }

  platform::ImageRef leftImage() const;
  platform::ImageRef rightImage() const;

  void encode(Baselith::Encoder& encoder) const override;
  static DoubleBatteryDevice decode(Baselith::Decoder& decoder);

  // "Test AirPods", serial "00-11-22-33", vendor 615, both levels 50.
  static std::shared_ptr<DoubleBatteryDevice> sampleEarbuds();

 private:
  DoubleBatteryDevice() = default;
  std::optional<std::uint8_t> firstLevel_;
  std::optional<std::uint8_t> secondLevel_;
};

}  // namespace Bluvia

template <>
struct std::hash<Bluvia::BatteryDevice> {
  std::size_t operator()(const Bluvia::BatteryDevice& d) const { return d.hashValue(); }
};
