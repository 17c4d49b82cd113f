/*
 * Decodes a Bluetooth class-of-device number into a major class, a category and a device type. The
 * constructors taking numbers both end in decode, which picks one decoder by major number; the
 * third stores ready-made values. Each decoder maps the minor number to a device type, and only
 * the peripheral one also sets the category. Whatever a path does not set keeps its initial value.
 */
#include "Bluvia/Classic/ClassOfDevice.h"

#include <array>

namespace Bluvia {

using T = BluetoothDeviceType;

ClassOfDevice::ClassOfDevice(std::int64_t rawValue) {
  // The minor number sits in bits 2 to 7 and the major in bits 8 to 12; the other bits are not
  // decoded. 0x240404 gives major 4 and minor 1, a wearable headset.
  decode((rawValue >> 8) & 0x1F, (rawValue >> 2) & 0x3F);
  // Keeps the whole number, including the bits that decoding ignores. The other constructors do
  // not set this field.
  rawValue_ = rawValue;
}

ClassOfDevice::ClassOfDevice(std::int64_t major, std::int64_t minor) { decode(major, minor); }

// Stores the three values as given, without checking that they fit together.
ClassOfDevice::ClassOfDevice(MajorClass major, BluetoothDeviceType category, BluetoothDeviceType deviceType)
    : major_(major), category_(category), deviceType_(deviceType) {}

void ClassOfDevice::decode(std::int64_t majorNumber, std::int64_t minorNumber) {
  // The major and minor constructor passes its numbers unmasked, so they are cut to field width
  // here: a major of 33 becomes 1, a computer.
  const int major = static_cast<int>(majorNumber & 0x1F);
  const int minor = static_cast<int>(minorNumber & 0x3F);
  switch (major) {
    case 1:
      major_ = MajorClass::computer;
      decodeComputer(minor);
      break;
    case 2:
      major_ = MajorClass::phone;
      decodePhone(minor);
      break;
    case 4:
      major_ = MajorClass::audioVideo;
      decodeAudioVideo(minor);
      break;
    case 5:
      major_ = MajorClass::peripheral;
      decodePeripheral(minor);
      break;
    case 8:
      major_ = MajorClass::toy;
      decodeToy(minor);
      break;
    case 9:
      major_ = MajorClass::health;
      decodeHealth(minor);
      break;
    // Other majors, such as 0, 3 or 7, leave the major class, category and device type at their
    // initial values, and the minor number is not looked at.
    default:
      break;
  }
}

void ClassOfDevice::decodeComputer(int minor) {
  switch (minor) {
    case 0:
      deviceType_ = T::uncategorized;
      break;
    case 6:
      deviceType_ = T::wearableComputer;
      break;
    case 7:
      deviceType_ = T::tablet;
      break;
    // Minor numbers without a name here, such as 3, become unknown, while 0 is uncategorized.
    default:
      deviceType_ = T::unknown;
      break;
  }
}

void ClassOfDevice::decodePhone(int minor) {
  // The position in the table is the minor number, so the order must not change: 3 is a
  // smartphone, and 6 or more is unknown.
  static constexpr std::array<T, 6> table{T::uncategorized,           T::cellular,        T::cordless, T::smartphone,
                                          T::wiredModemOrVoiceGateay, T::commonIsdnAccess};
  deviceType_ = minor >= 0 && minor < int(table.size()) ? table[minor] : T::unknown;
}

void ClassOfDevice::decodeAudioVideo(int minor) {
  // The reserved entries at 3 and 17 hold their places so that later types keep their numbers;
  // without the one at 17, gamingOrToy would no longer be 18.
  static constexpr std::array<T, 19> table{T::uncategorized,     T::wearableHeadsetDevice,
                                           T::handsFreeDevice,   T::reserved,
                                           T::microphone,        T::loudspeaker,
                                           T::headphones,        T::portableAudio,
                                           T::carAudio,          T::setTopBox,
                                           T::hifiAudioDevice,   T::vcr,
                                           T::videoCamera,       T::camcorder,
                                           T::videoMonitor,      T::videoDisplayAndLoudspeaker,
                                           T::videoConferencing, T::reserved,
                                           T::gamingOrToy};
  deviceType_ = minor >= 0 && minor < int(table.size()) ? table[minor] : T::unknown;
}

void ClassOfDevice::decodePeripheral(int minor) {
  static constexpr std::array<T, 4> categories{T::notKeyboardPointingDevice, T::keyboard, T::pointingDevice,
                                               T::comboKeyboardPointingDevice};
  static constexpr std::array<T, 10> types{T::uncategorized,
                                           T::joystick,
                                           T::gamepad,
                                           T::remoteControl,
                                           T::sensingDevice,
                                           T::digitizerTablet,
                                           T::cardReader,
                                           T::digitalPen,
                                           T::handheldScannerForBarCodes,
                                           T::handheldGesturalInputDevice};
  // The minor number holds two fields: the upper two bits give the category and the lower four the
  // type. 0x25 gives category 2, a pointing device, and type 5, a digitizer tablet.
  category_ = categories[(minor >> 4) & 0x3];
  const int subType = minor & 0x0F;
  // Types 10 to 15 fit in the four bits but have no entry, and become reserved rather than
  // unknown.
  deviceType_ = subType < int(types.size()) ? types[subType] : T::reserved;
}

void ClassOfDevice::decodeToy(int minor) {
  switch (minor) {
    case 1:
      deviceType_ = T::robot;
      break;
    case 2:
      deviceType_ = T::vehicle;
      break;
    case 3:
      deviceType_ = T::dollActionFigure;
      break;
    case 4:
      deviceType_ = T::controller;
      break;
    case 5:
      deviceType_ = T::game;
      break;
    // Minor 0 lands here too, so a toy without a subtype is unknown, where computers and phones
    // give uncategorized.
    default:
      deviceType_ = T::unknown;
      break;
  }
}

void ClassOfDevice::decodeHealth(int minor) {
  // The unknown entry at 10 keeps medicationMonitor at 11 and the types after it in place.
  static constexpr std::array<T, 16> table{T::uncategorized,           T::bloodPressure,     T::thermometer,
                                           T::weighingScale,           T::glucoseMeter,      T::pulseOximeter,
                                           T::heartPulseRateMonitor,   T::healthDataDisplay, T::stepCounter,
                                           T::bodyCompositionAnalyzer, T::unknown,           T::medicationMonitor,
                                           T::kneeProsthesis,          T::ankleProsthesis,   T::genenericHealthManager,
                                           T::personalMobilityDevice};
  // Numbers from 16 up become uncategorized here, unlike the phone and audio/video tables, which
  // fall back to unknown.
  deviceType_ = minor >= 0 && minor < int(table.size()) ? table[minor] : T::uncategorized;
}

}  // namespace Bluvia
