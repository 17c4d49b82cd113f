/*
 * Fills a battery record from a low-energy peripheral and derives its icon, kind name and
 * identification strings. The constructor sets only what the peripheral itself tells; the setters
 * supply the rest later, and image(), typeName() and properties() work from the current fields on
 * every call, so their answers can change as details arrive.
 */
#include "Bluvia/LowEnergy/LowEnergyDevice.h"

#include <algorithm>

#include "Baselith/Foundation/Images.h"
#include "Bluvia/Model/Resources.h"
#include "Hostara/Devices/MobileDevices.h"
#include "platform/core/Clock.h"

namespace Bluvia {

namespace {

// A null pointer casts to null, so a failed lookup matches no kind and the callers fall through to
// their next test.
template <typename Kind>
bool is(const std::shared_ptr<Hostara::MobileDevice>& d) {
  return dynamic_cast<Kind*>(d.get()) != nullptr;
}

}  // namespace

const std::vector<std::string>& LowEnergyDevice::logitechKeyboards() {
  static const std::vector<std::string> words{"K835", "Keys", "KEYS", "K860", "K600", "K375s", "CRAFT", "K780", "K280e",
                                              "K480", "K380", "K830", "K400", "K740", "K750",  "K800",  "K270", "K360"};
  return words;
}

const std::vector<std::string>& LowEnergyDevice::logitechMice() {
  static const std::vector<std::string> words{
      "M575", "M350", "Anywhere", "M190", "Master", "M705", "MASTER", "Vertical", "M590", "M545", "M171", "ERGO",
      "M500", "M720", "M187",     "M330", "M535",   "M220", "M510",   "M280",     "M235", "M325", "M185"};
  return words;
}

// The reference must not be null, as it is used at once. It is moved into the member first, so the
// lines after it must read peripheral_ and not the parameter. serial_ holds the peripheral's
// identifier, while serialNumber_ stays absent until it is set.
LowEnergyDevice::LowEnergyDevice(platform::bluetooth::PeripheralRef peripheral)
    : BatteryDevice(DeviceType::undefined, "") {
  peripheral_ = std::move(peripheral);
  serial_ = peripheral_->identifier();
  const std::string name = peripheral_->name().value_or(localized("UNKNOWN"));
  name_ = name;
  model_ = name;
  touch();
}

void LowEnergyDevice::touch() {
  lastUpdate_ = platform::clock().now();
  lastSeen_ = platform::clock().monotonic();
}

// The mobile-device kind outranks the HID flags here, whereas typeName() tests the flags first; a
// record with both can show a tablet icon and a pointing-device name.
platform::ImageRef LowEnergyDevice::image() const {
  using Baselith::Images;
  if (internalName_) {
    auto mobile = Hostara::MobileDevices::device(*internalName_);
    if (is<Hostara::Tablet>(mobile)) return Images::symbol("ipad");
    if (is<Hostara::Watch>(mobile)) return Images::symbol("applewatch");
    if (is<Hostara::Phone>(mobile)) return Images::symbol("iphone");
    if (is<Hostara::Audio>(mobile)) return Images::symbol("ipod");
  }
  if (manufacturer_ && manufacturer_->find("Logitech") != std::string::npos) {
    size_t start = 0;
    // Splits the name at spaces and compares whole words, letter case included; the first word
    // found in either list decides. "Wireless Master 3" gives "Wireless", no match, then "Master",
    // a mouse. An empty name makes one pass with an empty word and stops.
    while (start <= name_.size()) {
      size_t end = name_.find(' ', start);
      const std::string word = name_.substr(start, end == std::string::npos ? std::string::npos : end - start);
      const auto& mice = logitechMice();
      const auto& keyboards = logitechKeyboards();
      if (std::find(mice.begin(), mice.end(), word) != mice.end()) return Images::symbol("cursorarrow");
      if (std::find(keyboards.begin(), keyboards.end(), word) != keyboards.end()) return Images::symbol("keyboard");
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  if (isMouse_) return Images::symbol("computermouse");
  if (isKeyboard_) return Images::symbol("keyboard");
  return BatteryDevice::image();
}

std::string LowEnergyDevice::typeName() const {
  if (isMouse_) return localized("POINTING_DEVICE");
  if (isKeyboard_) return localized("KEYBOARD");
  if (internalName_) {
    auto mobile = Hostara::MobileDevices::device(*internalName_);
    if (is<Hostara::Tablet>(mobile)) return localized("TABLET");
    if (is<Hostara::Watch>(mobile)) return localized("APPLE_WATCH");
    if (is<Hostara::Phone>(mobile)) return localized("IPHONE");
    if (is<Hostara::Audio>(mobile)) return localized("IPOD");
  }
  return localized("UNKNOWN");
}

// Absent strings get no entry, so a missing key means not known. The base record's serial_ is not
// among them.
std::map<PropertyKey, std::string> LowEnergyDevice::properties() const {
  std::map<PropertyKey, std::string> out;
  if (softwareRevision_) out[PropertyKey::softwareRevision] = *softwareRevision_;
  if (hardwareRevision_) out[PropertyKey::hardwareRevision] = *hardwareRevision_;
  if (firmwareRevision_) out[PropertyKey::firmware] = *firmwareRevision_;
  if (serialNumber_) out[PropertyKey::serialNumber] = *serialNumber_;
  if (bluetoothSerial_) out[PropertyKey::bluetoothSerial] = *bluetoothSerial_;
  return out;
}

// Only the base part is read from the coded form; the peripheral, GATT strings and flags keep
// their defaults.
LowEnergyDevice LowEnergyDevice::decode(Baselith::Decoder& decoder) {
  LowEnergyDevice device;
  device.decodeBase(readRecord(decoder), decoder.codingPath());
  return device;
}

}  // namespace Bluvia
