// Class of Device decoding, including values outside the fields' ranges.
#include <gtest/gtest.h>

#include "Bluvia/Classic/ClassOfDevice.h"

namespace Bluvia {
namespace {

using T = BluetoothDeviceType;

// The minor number goes in from bit 2, the major from bit 8 and the service bits from bit 13:
// cod(4, 1) is 1024 + 4 = 1028. Nothing is masked here, so a minor above 63 would spill into the
// major.
std::int64_t cod(int major, int minor, int serviceBits = 0) {
  return (serviceBits << 13) | (major << 8) | (minor << 2);
}

TEST(ClassOfDeviceTest, Table) {
  struct Case {
    std::int64_t value;
    MajorClass major;
    T category, type;
  };
  // For a peripheral the six minor bits are read in two parts: the upper two choose the category,
  // the lower four the type. So 34 = 0x20 | 2 is a pointing device and a gamepad. In the rows of
  // the other majors the category stays unknown.
  const Case cases[] = {
      {cod(4, 1), MajorClass::audioVideo, T::unknown, T::wearableHeadsetDevice},
      {cod(4, 1, 0x120), MajorClass::audioVideo, T::unknown, T::wearableHeadsetDevice},
      {cod(4, 6), MajorClass::audioVideo, T::unknown, T::headphones},
      {cod(4, 19), MajorClass::audioVideo, T::unknown, T::unknown},
      {cod(5, 16), MajorClass::peripheral, T::keyboard, T::uncategorized},
      {cod(5, 32), MajorClass::peripheral, T::pointingDevice, T::uncategorized},
      {cod(5, 34), MajorClass::peripheral, T::pointingDevice, T::gamepad},
      {cod(5, 0x30 | 9), MajorClass::peripheral, T::comboKeyboardPointingDevice, T::handheldGesturalInputDevice},
      {cod(5, 0x0C), MajorClass::peripheral, T::notKeyboardPointingDevice, T::reserved},
      {cod(1, 3), MajorClass::computer, T::unknown, T::unknown},
      {cod(1, 7), MajorClass::computer, T::unknown, T::tablet},
      {cod(2, 3), MajorClass::phone, T::unknown, T::smartphone},
      {cod(2, 9), MajorClass::phone, T::unknown, T::unknown},
      {cod(8, 0), MajorClass::toy, T::unknown, T::unknown},
      {cod(9, 10), MajorClass::health, T::unknown, T::unknown},
      {cod(9, 40), MajorClass::health, T::unknown, T::uncategorized},
  };
  for (const auto& c : cases) {
    ClassOfDevice d(c.value);
    EXPECT_EQ(d.major(), c.major) << c.value;
    EXPECT_EQ(d.category(), c.category) << c.value;
    EXPECT_EQ(d.deviceType(), c.type) << c.value;
    // The number comes back whole, service bits included, although they have no influence on the
    // three decoded parts.
    EXPECT_EQ(d.rawValue(), c.value);
  }
  // Without a recognised major the minor is not interpreted: the 5 given here yields neither a
  // category nor a type.
  for (int major : {0, 3, 6, 7, 31}) {
    ClassOfDevice d(cod(major, 5));
    EXPECT_EQ(d.major(), MajorClass::unknown);
    EXPECT_EQ(d.category(), T::unknown);
    EXPECT_EQ(d.deviceType(), T::unknown);
  }
}

TEST(ClassOfDeviceTest, PartsAreMasked) {
  ClassOfDevice health(9, 11);
  EXPECT_EQ(health.major(), MajorClass::health);
  EXPECT_EQ(health.deviceType(), T::medicationMonitor);
  // Building from parts does not compose a raw value; it stays 0.
  EXPECT_EQ(health.rawValue(), 0);
  // Out-of-range numbers keep only their low bits; negative ones too.
  ClassOfDevice big(5 + 32 * 7, 34 + 64 * 1000);
  // 5 + 224 = 229 keeps 5 in its low five bits, and 34 + 64000 keeps 34 in its low six.
  EXPECT_EQ(big.major(), MajorClass::peripheral);
  EXPECT_EQ(big.deviceType(), T::gamepad);
  ClassOfDevice negative(-1, -1);
  EXPECT_EQ(negative.major(), MajorClass::unknown);  // 31: uncategorized
  ClassOfDevice negativeRaw(-1);
  EXPECT_EQ(negativeRaw.major(), MajorClass::unknown);
  ClassOfDevice given(MajorClass::phone, T::keyboard, T::vcr);
  // Values given already decoded are kept as they are, even in a combination that does not fit a
  // phone.
  EXPECT_EQ(given.category(), T::keyboard);
  EXPECT_EQ(given.deviceType(), T::vcr);
}

}  // namespace
}  // namespace Bluvia
