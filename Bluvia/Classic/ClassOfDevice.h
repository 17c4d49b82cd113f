#pragma once
// The Class of Device of a classic Bluetooth device (the 24-bit field of the
// Core Specification; major classes in bits 8-12, minor classes in bits 2-7,
// as the SIG's Assigned Numbers list them), decoded into a major class, a
// device type and, for peripherals, the keyboard and pointing category.
// Every constructor masks the major number to 5 bits and the minor number to
// 6 bits, so no value reaches past a table.

#include <cstdint>

namespace Bluvia {

enum class MajorClass { unknown, peripheral, computer, phone, audioVideo, toy, health };

enum class BluetoothDeviceType {
  unknown,
  reserved,
  uncategorized,
  cellular,
  cordless,
  smartphone,
  wiredModemOrVoiceGateay,
  commonIsdnAccess,
  wearableHeadsetDevice,
  handsFreeDevice,
  microphone,
  loudspeaker,
  headphones,
  portableAudio,
  carAudio,
  setTopBox,
  hifiAudioDevice,
  vcr,
  videoCamera,
  camcorder,
  videoMonitor,
  videoDisplayAndLoudspeaker,
  videoConferencing,
  gamingOrToy,
  notKeyboardPointingDevice,
  keyboard,
  pointingDevice,
  comboKeyboardPointingDevice,
  gamepad,
  joystick,
  remoteControl,
  sensingDevice,
  digitizerTablet,
  cardReader,
  digitalPen,
  handheldScannerForBarCodes,
  handheldGesturalInputDevice,
  tablet,
  wearableComputer,
  robot,
  vehicle,
  dollActionFigure,
  controller,
  game,
  bloodPressure,
  thermometer,
  weighingScale,
  glucoseMeter,
  pulseOximeter,
  heartPulseRateMonitor,
  healthDataDisplay,
  stepCounter,
  bodyCompositionAnalyzer,
  medicationMonitor,
  kneeProsthesis,
  ankleProsthesis,
  genenericHealthManager,
  personalMobilityDevice,
};

class ClassOfDevice {
 public:
  // From a Class of Device value; the service-class and format bits are not
  // examined. The value is kept in rawValue.
  explicit ClassOfDevice(std::int64_t rawValue);
  // From a major class number (0-31) and a minor class number (0-63);
  // rawValue stays 0. Reserved peripheral sub-types (10-15) give `reserved`;
  // the health minor 10 (peak-flow monitor, which has no case) gives `unknown`.
  ClassOfDevice(std::int64_t major, std::int64_t minor);
  // The three cases as given; rawValue 0.
  ClassOfDevice(MajorClass major, BluetoothDeviceType category, BluetoothDeviceType deviceType);
  virtual ~ClassOfDevice() = default;

  std::int64_t rawValue() const { return rawValue_; }
  void setRawValue(std::int64_t value) { rawValue_ = value; }
  MajorClass major() const { return major_; }
  void setMajor(MajorClass value) { major_ = value; }
  // For peripherals the keyboard and pointing category, else `unknown`.
  BluetoothDeviceType category() const { return category_; }
  void setCategory(BluetoothDeviceType value) { category_ = value; }
  BluetoothDeviceType deviceType() const { return deviceType_; }
  void setDeviceType(BluetoothDeviceType value) { deviceType_ = value; }

 protected:
  virtual void decodeHealth(int minor);
  virtual void decodePhone(int minor);
  virtual void decodeToy(int minor);
  virtual void decodePeripheral(int minor);
  virtual void decodeAudioVideo(int minor);
  void decodeComputer(int minor);

 private:
  void decode(std::int64_t major, std::int64_t minor);

  std::int64_t rawValue_ = 0;
  MajorClass major_ = MajorClass::unknown;
  BluetoothDeviceType category_ = BluetoothDeviceType::unknown;
  BluetoothDeviceType deviceType_ = BluetoothDeviceType::unknown;
};

}  // namespace Bluvia
