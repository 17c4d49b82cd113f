#pragma once
// The battery-device record of one Bluetooth low-energy peripheral: a
// BatteryDevice that also keeps the peripheral, the device-information
// strings read over GATT, the HID kind found in the registry, its connection
// flags and when it was last heard from. Its coded form is exactly a
// BatteryDevice's. Main thread only, like the finder that fills it.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Bluvia/LowEnergy/PropertyKey.h"
#include "Bluvia/Model/BatteryDevice.h"
#include "platform/bluetooth/Central.h"

namespace Bluvia {

class LowEnergyDevice : public BatteryDevice {
 public:
  // Kind `undefined`; serial = the peripheral's identifier; name and model =
  // its name, or the localized "UNKNOWN"; last heard from now.
  explicit LowEnergyDevice(platform::bluetooth::PeripheralRef peripheral);

  static const std::vector<std::string>& logitechKeyboards();
  static const std::vector<std::string>& logitechMice();

  // Absent only in decoded records.
  const platform::bluetooth::PeripheralRef& peripheral() const { return peripheral_; }
  void setPeripheral(platform::bluetooth::PeripheralRef value) { peripheral_ = std::move(value); }
  const std::optional<std::string>& model() const { return model_; }
  void setModel(std::optional<std::string> value) { model_ = std::move(value); }
  // Wall-clock seconds since 1970 when the device was last heard from (0 in
  // decoded records).
  double lastUpdate() const { return lastUpdate_; }
  // The same moment on the monotonic clock, which ages the device.
  double lastSeen() const { return lastSeen_; }
  // Sets both to the current time.
  void touch();
  void setLastUpdate(double wall, double monotonic) {
    lastUpdate_ = wall;
    lastSeen_ = monotonic;
  }
  const std::optional<std::string>& hardwareRevision() const { return hardwareRevision_; }
  void setHardwareRevision(std::optional<std::string> v) { hardwareRevision_ = std::move(v); }
  const std::optional<std::string>& serialNumber() const { return serialNumber_; }
  void setSerialNumber(std::optional<std::string> v) { serialNumber_ = std::move(v); }
  const std::optional<std::string>& softwareRevision() const { return softwareRevision_; }
  void setSoftwareRevision(std::optional<std::string> v) { softwareRevision_ = std::move(v); }
  const std::optional<std::string>& firmwareRevision() const { return firmwareRevision_; }
  void setFirmwareRevision(std::optional<std::string> v) { firmwareRevision_ = std::move(v); }
  bool isMouse() const { return isMouse_; }
  void setIsMouse(bool v) { isMouse_ = v; }
  bool isKeyboard() const { return isKeyboard_; }
  void setIsKeyboard(bool v) { isKeyboard_ = v; }
  const std::optional<std::string>& bluetoothSerial() const { return bluetoothSerial_; }
  void setBluetoothSerial(std::optional<std::string> v) { bluetoothSerial_ = std::move(v); }
  // Made from an advertisement and not connected since.
  bool isDiscovered() const { return isDiscovered_; }
  void setIsDiscovered(bool v) { isDiscovered_ = v; }
  // The finder's connection has been reported.
  bool isConnected() const { return isConnected_; }
  void setIsConnected(bool v) { isConnected_ = v; }

  // By mobile-device kind, Logitech model word, HID kind, then as a BatteryDevice.
  platform::ImageRef image() const override;
  // A localized name of the kind (HID kind first, then mobile-device kind of
  // `internalName`, else "UNKNOWN").
  std::string typeName() const;
  // The identification strings that are present.
  std::map<PropertyKey, std::string> properties() const;

  static LowEnergyDevice decode(Baselith::Decoder& decoder);

 private:
  LowEnergyDevice() = default;

  platform::bluetooth::PeripheralRef peripheral_;
  std::optional<std::string> model_;
  double lastUpdate_ = 0;
  double lastSeen_ = 0;
  std::optional<std::string> hardwareRevision_;
  std::optional<std::string> serialNumber_;
  std::optional<std::string> softwareRevision_;
  std::optional<std::string> firmwareRevision_;
  bool isMouse_ = false;
  bool isKeyboard_ = false;
  std::optional<std::string> bluetoothSerial_;
  bool isDiscovered_ = false;
  bool isConnected_ = false;
};

using LowEnergyDeviceRef = std::shared_ptr<LowEnergyDevice>;

}  // namespace Bluvia
