// The mobile-device catalogue: family choice, exact keys, generic records.
#include <gtest/gtest.h>

#include "Hostara/Devices/MobileDevices.h"

namespace Hostara {
namespace {

enum class Kind { none, phone, tablet, watch, audio };

// Tells the family from the record's dynamic type. A null record, which the catalogue returns for
// an unknown family, gives none.
Kind kindOf(const std::shared_ptr<MobileDevice>& d) {
  if (!d) return Kind::none;
  if (dynamic_cast<Phone*>(d.get())) return Kind::phone;
  if (dynamic_cast<Tablet*>(d.get())) return Kind::tablet;
  if (dynamic_cast<Watch*>(d.get())) return Kind::watch;
  if (dynamic_cast<Audio*>(d.get())) return Kind::audio;
  return Kind::none;
}

TEST(MobileDevicesTest, Table) {
  struct Case {
    const char* model;
    Kind kind;
    const char* name;
    const char* shortName;
    const char* icon;  // "" for no icon
  };
  // The family is found anywhere in the text, with iPhone ahead of iPad, so "iPhone iPad8,2" is a
  // phone. The row needs the exact key, so " iPhone5,1" with its leading space gets the generic
  // phone, and "iPad14,3" does not match the row "iPad14,3-A". An unknown iPod gives no record,
  // unlike the other families. Case counts: "iphone5,1" is no phone.
  const Case cases[] = {
      {"iPhone5,1", Kind::phone, "iPhone 5 (GSM)", "iPhone 5", "com.apple.iphone-5-black.icns"},
      {"iPhone1,1", Kind::phone, "iPhone", "iPhone", ""},
      {"iPhone4,1", Kind::phone, "iPhone 4S", "4S", "com.apple.iphone-4-black.icns"},
      {"iPhone99,9", Kind::phone, "iPhone", "iPhone", "com.apple.iphone-14-pro-2.icns"},
      {" iPhone5,1", Kind::phone, "iPhone", "iPhone", "com.apple.iphone-14-pro-2.icns"},
      {"iPhone iPad8,2", Kind::phone, "iPhone", "iPhone", "com.apple.iphone-14-pro-2.icns"},
      {"iPod2,1", Kind::audio, "2nd Gen iPod", "iPod 2", "com.apple.ipod-touch-2.icns"},
      {"iPod9,1", Kind::audio, "7th Gen iPod", "iPod 7", "com.apple.ipod-touch-7-5.icns"},
      {"iPod99,9", Kind::none, "", "", ""},
      {"iPad3,6", Kind::tablet, "4th Gen iPad CDMA+LTE", "iPad 4", "com.apple.ipad-2-black.icns"},
      {"iPad5,2", Kind::tablet, "4th Gen iPad mini (WiFi+Cellular)", "Mini", "com.apple.ipad-mini4-wifi-b4b5b9.icns"},
      {"iPad6,8", Kind::tablet, "iPad Pro (12.9 inch, WiFi+LTE)", "iPad Pro", "com.apple.ipad-pro-12point9-1.icns"},
      {"iPad8,8", Kind::tablet, "iPad Pro 12.9 inch 3rd Gen (1TB, WiFi+Cellular)", "iPad Pro",
       "com.apple.ipad-pro-12point9-1.icns"},
      {"iPad11,7", Kind::tablet, "iPad 8th Gen (WiFi+Cellular)", "iPad 8th", "com.apple.ipad-pro-wwan-b4b5b9.icns"},
      {"iPad13,2", Kind::tablet, "iPad Air 4th Gen (WiFi+Cellular)", "Air", "com.apple.ipad-air4-1.icns"},
      {"iPad14,3-A", Kind::tablet, "iPad Pro 11 inch 4th Gen", "iPad Pro", "com.apple.ipad-pro-11-1.icns"},
      {"iPad14,3", Kind::tablet, "iPad", "iPad", "com.apple.ipad-pro-12point9-2.icns"},
      {"iPad99,9", Kind::tablet, "iPad", "iPad", "com.apple.ipad-pro-12point9-2.icns"},
      {"Watch6,1", Kind::watch, "Apple Watch Series 6 40mm case (GPS)", "Watch 6", "com.apple.watch-series6-2.icns"},
      {"Watch5,10", Kind::watch, "Apple Watch SE 44mm case (GPS)", "Watch SE", "com.apple.watch-se-1.icns"},
      {"Watch99,9", Kind::watch, "Apple Watch", "Apple Watch", "com.apple.watch-placeholder.icns"},
      {"iphone5,1", Kind::none, "", "", ""},
      {"Apple TV", Kind::none, "", "", ""},
  };
  for (const auto& c : cases) {
    auto d = MobileDevices::device(c.model);
    // An ASSERT, so a record of the wrong kind ends the test before its fields are read.
    ASSERT_EQ(kindOf(d), c.kind) << c.model;
    if (!d) continue;
    EXPECT_EQ(d->name(), c.name) << c.model;
    EXPECT_EQ(d->shortName(), c.shortName) << c.model;
    // "iPhone1,1" has the same names as the generic phone. Its missing icon is what shows that its
    // own row was found.
    EXPECT_EQ(d->iconName().value_or(""), c.icon) << c.model;
  }
}

TEST(MobileDevicesTest, TablesAndFreshRecords) {
  // These counts must change together with the tables, so a row lost or added by accident is
  // noticed.
  EXPECT_EQ(MobileDevices::rowCount("iPod"), 7u);
  EXPECT_EQ(MobileDevices::rowCount("Watch"), 39u);
  EXPECT_EQ(MobileDevices::rowCount("iPhone"), 53u);
  EXPECT_EQ(MobileDevices::rowCount("iPad"), 82u);
  auto a = MobileDevices::device("iPhone5,1"), b = MobileDevices::device("iPhone5,1");
  // Compares the pointers: each lookup makes a record of its own. Renaming one must therefore
  // reach neither a record handed out earlier nor a later lookup.
  EXPECT_NE(a, b);
  a->setName("Mine");
  EXPECT_EQ(b->name(), "iPhone 5 (GSM)");
  EXPECT_EQ(MobileDevices::device("iPhone5,1")->name(), "iPhone 5 (GSM)");
}

}  // namespace
}  // namespace Hostara
