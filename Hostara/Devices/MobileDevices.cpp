/*
 * Turns an Apple model identifier into a new device record by searching constant tables, one for
 * each family. device picks the family by a word in the text and hands the whole text to that
 * family's method, which scans its table with find; make then copies the row found into a Phone,
 * Tablet, Watch or Audio. Phones, tablets and watches go through lookup, which falls back on the
 * family's generic row, while an iPod outside its table gives null. The tables are constexpr and
 * nothing else is shared, so no call depends on an earlier one.
 */
#include "Hostara/Devices/MobileDevices.h"

#include <span>

namespace Hostara {

namespace {

// One catalogue entry, built from string literals so that whole tables can be constexpr and need
// no set-up at program start. Rows are filled in by position: all four fields have the same type,
// so swapping two of them in a new row still compiles and only shows up as a wrong name.
struct Row {
  // The full identifier, including the part after the comma. It should occur once in its table,
  // because find stops at the first match and a second row with the same key would never be
  // reached.
  const char* key;
  const char* name;
  // Nothing here checks the limit of 11 characters, so count them when adding a row. "Watch Ultra"
  // and "Apple Watch" use exactly 11.
  const char* shortName;
  const char* iconName;  // nullptr: no icon
};

// The number in the key is not the generation: "iPod7,1" is the 6th and "iPod9,1" the 7th. A name
// therefore has to come from a row and cannot be worked out from the identifier. This family has
// no generic row, so "iPod6,1", which is not listed, gives null.
constexpr Row iPodRows[] = {
    {"iPod1,1", "1st Gen iPod", "iPod", "com.apple.ipod-touch.icns"},
    {"iPod2,1", "2nd Gen iPod", "iPod 2", "com.apple.ipod-touch-2.icns"},
    {"iPod3,1", "3rd Gen iPod", "iPod 3", "com.apple.ipod-touch-2.icns"},
    {"iPod4,1", "4th Gen iPod", "iPod 4", "com.apple.ipod-touch-4-black.icns"},
    {"iPod5,1", "5th Gen iPod", "iPod 5", "com.apple.ipod-touch-5-sparrow.icns"},
    {"iPod7,1", "6th Gen iPod", "iPod 6", "com.apple.ipod-touch-6-6b6a6d.icns"},
    {"iPod9,1", "7th Gen iPod", "iPod 7", "com.apple.ipod-touch-7-5.icns"},
};

// The rows are not in sorted order ("Watch2,6" stands before "Watch2,3"), which the linear scan in
// find allows and a binary search would not. The leading number does not settle the series either:
// "Watch6,1" is a Series 6, "Watch6,6" a Series 7 and "Watch6,14" a Series 8.
constexpr Row watchRows[] = {
    {"Watch1,1", "Apple Watch 38mm case", "Watch", "com.apple.watch-38mm-3.icns"},
    {"Watch1,2", "Apple Watch 42mm case", "Watch", "com.apple.watch-42mm-4.icns"},
    {"Watch2,6", "Apple Watch Series 1 38mm case", "Watch 1", "com.apple.watch-38mm-3.icns"},
    {"Watch2,7", "Apple Watch Series 1 42mm case", "Watch 1", "com.apple.watch-42mm-4.icns"},
    {"Watch2,3", "Apple Watch Series 2 38mm case", "Watch 2", "com.apple.watch-38mm-series2-2.icns"},
    {"Watch2,4", "Apple Watch Series 2 42mm case", "Watch 2", "com.apple.watch-42mm-series2-2.icns"},
    {"Watch3,1", "Apple Watch Series 3 38mm case (GPS+Cellular)", "Watch 3", "com.apple.watch-38mm-series3-11.icns"},
    {"Watch3,2", "Apple Watch Series 3 42mm case (GPS+Cellular)", "Watch 3", "com.apple.watch-42mm-series3-11.icns"},
    {"Watch3,3", "Apple Watch Series 3 38mm case (GPS)", "Watch 3", "com.apple.watch-38mm-series3-11.icns"},
    {"Watch3,4", "Apple Watch Series 3 42mm case (GPS)", "Watch 3", "com.apple.watch-42mm-series3-11.icns"},
    {"Watch4,1", "Apple Watch Series 4 40mm case (GPS)", "Watch 4", "com.apple.watch-series4-6.icns"},
    {"Watch4,2", "Apple Watch Series 4 44mm case (GPS)", "Watch 4", "com.apple.watch-series4-6.icns"},
    {"Watch4,3", "Apple Watch Series 4 40mm case (GPS+Cellular)", "Watch 4", "com.apple.watch-series4-6.icns"},
    {"Watch4,4", "Apple Watch Series 4 44mm case (GPS+Cellular)", "Watch 4", "com.apple.watch-series4-6.icns"},
    {"Watch5,1", "Apple Watch Series 5 40mm case (GPS)", "Watch 5", "com.apple.watch-series5-1.icns"},
    {"Watch5,2", "Apple Watch Series 5 44mm case (GPS)", "Watch 5", "com.apple.watch-series5-1.icns"},
    {"Watch5,3", "Apple Watch Series 5 40mm case (GPS+Cellular)", "Watch 5", "com.apple.watch-series5-1.icns"},
    {"Watch5,4", "Apple Watch Series 5 44mm case (GPS+Cellular)", "Watch 5", "com.apple.watch-series5-1.icns"},
    {"Watch5,9", "Apple Watch SE 40mm case (GPS)", "Watch SE", "com.apple.watch-se-1.icns"},
    {"Watch5,10", "Apple Watch SE 44mm case (GPS)", "Watch SE", "com.apple.watch-se-1.icns"},
    {"Watch5,11", "Apple Watch SE 40mm case (GPS+Cellular)", "Watch SE", "com.apple.watch-se-1.icns"},
    {"Watch5,12", "Apple Watch SE 44mm case (GPS+Cellular)", "Watch SE", "com.apple.watch-se-1.icns"},
    {"Watch6,1", "Apple Watch Series 6 40mm case (GPS)", "Watch 6", "com.apple.watch-series6-2.icns"},
    {"Watch6,2", "Apple Watch Series 6 44mm case (GPS)", "Watch 6", "com.apple.watch-series6-2.icns"},
    {"Watch6,3", "Apple Watch Series 6 40mm case (GPS+Cellular)", "Watch 6", "com.apple.watch-series6-2.icns"},
    {"Watch6,4", "Apple Watch Series 6 44mm case (GPS+Cellular)", "Watch 6", "com.apple.watch-series6-2.icns"},
    {"Watch6,6", "Apple Watch Series 7 41mm case (GPS)", "Watch 7", "com.apple.watch-series7-2.icns"},
    {"Watch6,7", "Apple Watch Series 7 45mm case (GPS)", "Watch 7", "com.apple.watch-series7-2.icns"},
    {"Watch6,8", "Apple Watch Series 7 41mm case (GPS+Cellular)", "Watch 7", "com.apple.watch-series7-2.icns"},
    {"Watch6,9", "Apple Watch Series 7 45mm case (GPS+Cellular)", "Watch 7", "com.apple.watch-series7-2.icns"},
    {"Watch6,10", "Apple Watch SE 40mm case (GPS)", "Watch SE", "com.apple.watch-series6-2.icns"},
    {"Watch6,11", "Apple Watch SE 44mm case (GPS)", "Watch SE", "com.apple.watch-series6-2.icns"},
    {"Watch6,12", "Apple Watch SE 40mm case (GPS+Cellular)", "Watch SE", "com.apple.watch-series6-2.icns"},
    {"Watch6,13", "Apple Watch SE 44mm case (GPS+Cellular)", "Watch SE", "com.apple.watch-series6-2.icns"},
    {"Watch6,14", "Apple Watch Series 8 41mm case (GPS)", "Watch 8", "com.apple.watch-series8-1.icns"},
    {"Watch6,15", "Apple Watch Series 8 45mm case (GPS)", "Watch 8", "com.apple.watch-series8-1.icns"},
    {"Watch6,16", "Apple Watch Series 8 41mm case (GPS+Cellular)", "Watch 8", "com.apple.watch-series8-1.icns"},
    {"Watch6,17", "Apple Watch Series 8 45mm case (GPS+Cellular)", "Watch 8", "com.apple.watch-series8-1.icns"},
    {"Watch6,18", "Apple Watch Ultra 49mm case (GPS+Cellular)", "Watch Ultra", "com.apple.watch-ultra-1.icns"},
};
// Stands outside watchRows, so find never compares its key and rowCount does not count it; lookup
// reaches it only after the scan has failed. Its placeholder icon is used by no row of the table.
constexpr Row watchGeneric{"", "Apple Watch", "Apple Watch", "com.apple.watch-placeholder.icns"};

// The number in the key runs apart from the name on sale: "iPhone14,5" is an iPhone 13 while
// "iPhone14,7" is an iPhone 14. Several keys may share one name and icon, as "iPhone9,1" and
// "iPhone9,3" do, so a record cannot be traced back to a single key. The first row has no icon
// name, and make must allow for that.
constexpr Row iPhoneRows[] = {
    {"iPhone1,1", "iPhone", "iPhone", nullptr},
    {"iPhone1,2", "iPhone 3G", "iPhone 3G", "com.apple.iphone-3g.icns"},
    {"iPhone2,1", "iPhone 3GS", "iPhone 3GS", "com.apple.iphone-3g.icns"},
    {"iPhone3,1", "iPhone 4 (GSM)", "iPhone 4", "com.apple.iphone-4-black.icns"},
    {"iPhone3,2", "iPhone 4 (GSM Rev A)", "iPhone 4", "com.apple.iphone-4-black.icns"},
    {"iPhone3,3", "iPhone 4 (CDMA)", "iPhone 4", "com.apple.iphone-4-black.icns"},
    {"iPhone4,1", "iPhone 4S", "4S", "com.apple.iphone-4-black.icns"},
    {"iPhone5,1", "iPhone 5 (GSM)", "iPhone 5", "com.apple.iphone-5-black.icns"},
    {"iPhone5,2", "iPhone 5 (Global)", "iPhone 5", "com.apple.iphone-5-black.icns"},
    {"iPhone5,3", "iPhone 5C (GSM)", "iPhone 5C", "com.apple.iphone-5c-blue.icns"},
    {"iPhone5,4", "iPhone 5C (Global)", "iPhone 5C", "com.apple.iphone-5c-blue.icns"},
    {"iPhone6,1", "iPhone 5S (GSM)", "iPhone 5S", "com.apple.iphone-5s-space-gray.icns"},
    {"iPhone6,2", "iPhone 5S (Global)", "iPhone 5S", "com.apple.iphone-5s-space-gray.icns"},
    {"iPhone7,1", "iPhone 6 Plus", "6 Plus", "com.apple.iphone-6-plus-space-gray.icns"},
    {"iPhone7,2", "iPhone 6", "iPhone 6", "com.apple.iphone-6-space-gray.icns"},
    {"iPhone8,1", "iPhone 6s", "iPhone 6s", "com.apple.iphone-6s-space-gray.icns"},
    {"iPhone8,2", "iPhone 6s Plus", "6s Plus", "com.apple.iphone-6s-plus-space-gray.icns"},
    {"iPhone8,4", "iPhone SE (GSM)", "iPhone SE", "com.apple.iphone-se-space-gray.icns"},
    {"iPhone9,1", "iPhone 7", "iPhone 7", "com.apple.iphone-7-black.icns"},
    {"iPhone9,2", "iPhone 7 Plus", "7 Plus", "com.apple.iphone-7-plus-black.icns"},
    {"iPhone9,3", "iPhone 7", "iPhone 7", "com.apple.iphone-7-black.icns"},
    {"iPhone9,4", "iPhone 7 Plus", "7 Plus", "com.apple.iphone-7-plus-black.icns"},
    {"iPhone10,1", "iPhone 8", "iPhone 8", "com.apple.iphone-8-space-gray.icns"},
    {"iPhone10,2", "iPhone 8 Plus", "8 Plus", "com.apple.iphone-8-plus-space-gray.icns"},
    {"iPhone10,3", "iPhone X Global", "iPhone X", "com.apple.iphone-x-space-gray.icns"},
    {"iPhone10,4", "iPhone 8", "iPhone 8", "com.apple.iphone-8-space-gray.icns"},
    {"iPhone10,5", "iPhone 8 Plus", "8 Plus", "com.apple.iphone-8-plus-space-gray.icns"},
    {"iPhone10,6", "iPhone X GSM", "iPhone X", "com.apple.iphone-x-space-gray.icns"},
    {"iPhone11,2", "iPhone XS", "iPhone XS", "com.apple.iphone-xs-space-gray.icns"},
    {"iPhone11,4", "iPhone XS Max", "XS Max", "com.apple.iphone-xs-max-space-gray.icns"},
    {"iPhone11,6", "iPhone XS Max Global", "XS Max", "com.apple.iphone-xs-max-space-gray.icns"},
    {"iPhone11,8", "iPhone XR", "iPhone XR", "com.apple.iphone-xr-black.icns"},
    {"iPhone12,1", "iPhone 11", "iPhone 11", "com.apple.iphone-11-black.icns"},
    {"iPhone12,3", "iPhone 11 Pro", "11 Pro", "com.apple.iphone-11-pro-space-gray.icns"},
    {"iPhone12,5", "iPhone 11 Pro Max", "11 Pro Max", "com.apple.iphone-11-pro-max-space-gray.icns"},
    {"iPhone12,8", "iPhone SE 2nd Gen", "iPhone SE", "com.apple.iphone-se-2-black.icns"},
    {"iPhone13,1", "iPhone 12 Mini", "12 Mini", "com.apple.iphone-12-mini-1.icns"},
    {"iPhone13,2", "iPhone 12", "iPhone 12", "com.apple.iphone-12-1.icns"},
    {"iPhone13,3", "iPhone 12 Pro", "12 Pro", "com.apple.iphone-12-pro-1.icns"},
    {"iPhone13,4", "iPhone 12 Pro Max", "12 Pro Max", "com.apple.iphone-12-pro-max-1.icns"},
    {"iPhone14,2", "iPhone 13 Pro", "13 Pro", "com.apple.iphone-13-pro-1.icns"},
    {"iPhone14,3", "iPhone 13 Pro Max", "13 Pro Max", "com.apple.iphone-13-pro-max-1.icns"},
    {"iPhone14,4", "iPhone 13 Mini", "13 Mini", "com.apple.iphone-13-mini-1.icns"},
    {"iPhone14,5", "iPhone 13", "iPhone 13", "com.apple.iphone-13-1.icns"},
    {"iPhone14,6", "iPhone SE 3rd Gen", "iPhone SE", "com.apple.iphone-se-3-1.icns"},
    {"iPhone14,7", "iPhone 14", "iPhone 14", "com.apple.iphone-14-1.icns"},
    {"iPhone14,8", "iPhone 14 Plus", "14 Plus", "com.apple.iphone-14-plus-1.icns"},
    {"iPhone15,2", "iPhone 14 Pro", "14 Pro", "com.apple.iphone-14-pro-2.icns"},
    {"iPhone15,3", "iPhone 14 Pro Max", "14 Pro Max", "com.apple.iphone-14-pro-max-2.icns"},
    {"iPhone15,4", "iPhone 15", "iPhone 15", "com.apple.iphone-15-1.icns"},
    {"iPhone15,5", "iPhone 15 Plus", "15 Plus", "com.apple.iphone-15-plus-1.icns"},
    {"iPhone16,1", "iPhone 15 Pro", "15 Pro", "com.apple.iphone-15-pro-1.icns"},
    {"iPhone16,2", "iPhone 15 Pro Max", "15 Pro Max", "com.apple.iphone-15-pro-max-1.icns"},
};
// Answers for an iPhone newer than the table, so such a device still gets a name and the class
// Phone. The icon name is the one of the "iPhone15,2" row, so it does not prove that this model
// was recognised.
constexpr Row iPhoneGeneric{"", "iPhone", "iPhone", "com.apple.iphone-14-pro-2.icns"};

// Shared by the 12.9 inch rows from "iPad6,7" to "iPad8,8". Later 12.9 inch rows spell out other
// icon names, so changing this constant does not change the whole size class.
constexpr const char* pro129a = "com.apple.ipad-pro-12point9-1.icns";
// Shared by the 11 inch rows under iPad8 and iPad14; those under iPad13 name an icon of their own.
constexpr const char* pro11a = "com.apple.ipad-pro-11-1.icns";

// One leading number can cover several product lines: "iPad11,1" is a mini, "iPad11,3" an Air and
// "iPad11,6" an 8th generation iPad. Some keys also begin with another whole key, as "iPad8,10"
// begins with "iPad8,1", so matching by prefix could return the wrong device.
constexpr Row iPadRows[] = {
    {"iPad1,1", "iPad", "iPad", "com.apple.ipad.icns"},
    {"iPad1,2", "iPad", "iPad 3G", "com.apple.ipad.icns"},
    {"iPad2,1", "2nd Gen iPad", "iPad 2", "com.apple.ipad-2-black.icns"},
    {"iPad2,2", "2nd Gen iPad GSM", "iPad 2", "com.apple.ipad-2-black.icns"},
    {"iPad2,3", "2nd Gen iPad CDMA", "iPad 2", "com.apple.ipad-2-black.icns"},
    {"iPad2,4", "2nd Gen iPad New Revision", "iPad 2", "com.apple.ipad-2-black.icns"},
    {"iPad2,5", "iPad mini (WiFi)", "iPad", "com.apple.ipad-mini-black-wifi.icns"},
    {"iPad2,6", "iPad mini (GSM+LTE)", "Mini", "com.apple.ipad-mini-black-wifi.icns"},
    {"iPad2,7", "iPad mini (CDMA+LTE)", "Mini", "com.apple.ipad-mini-black-wifi.icns"},
    {"iPad3,1", "3rd Gen iPad", "iPad 3", "com.apple.ipad-2-black.icns"},
    {"iPad3,2", "3rd Gen iPad CDMA", "iPad 3", "com.apple.ipad-2-black.icns"},
    {"iPad3,3", "3rd Gen iPad GSM", "iPad 3", "com.apple.ipad-2-black.icns"},
    {"iPad3,4", "4th Gen iPad", "iPad 4", "com.apple.ipad-2-black.icns"},
    {"iPad3,5", "4th Gen iPad GSM+LTE", "iPad 4", "com.apple.ipad-2-black.icns"},
    {"iPad3,6", "4th Gen iPad CDMA+LTE", "iPad 4", "com.apple.ipad-2-black.icns"},
    {"iPad4,1", "iPad Air (WiFi)", "Air", "com.apple.ipad-air-space-gray.icns"},
    {"iPad4,2", "iPad Air (GSM+CDMA)", "Air", "com.apple.ipad-air-space-gray.icns"},
    {"iPad4,3", "1st Gen iPad Air (China)", "Air", "com.apple.ipad-air-space-gray.icns"},
    {"iPad4,4", "iPad mini Retina (WiFi)", "Mini", "com.apple.ipad-mini-retina-space-gray.icns"},
    {"iPad4,5", "iPad mini Retina (GSM+CDMA)", "Mini", "com.apple.ipad-mini-retina-space-gray.icns"},
    {"iPad4,6", "iPad mini Retina (China)", "Mini", "com.apple.ipad-mini-retina-space-gray.icns"},
    {"iPad4,7", "iPad mini 3 (WiFi)", "Mini 3", "com.apple.ipad-mini3-space-gray.icns"},
    {"iPad4,8", "iPad mini 3 (GSM+CDMA)", "Mini 3", "com.apple.ipad-mini3-space-gray.icns"},
    {"iPad4,9", "iPad mini 3 (China)", "Mini 3", "com.apple.ipad-mini3-space-gray.icns"},
    {"iPad5,1", "4th Gen iPad mini (WiFi)", "Mini", "com.apple.ipad-mini4-wifi-b4b5b9.icns"},
    {"iPad5,2", "4th Gen iPad mini (WiFi+Cellular)", "Mini", "com.apple.ipad-mini4-wifi-b4b5b9.icns"},
    {"iPad5,3", "iPad Air 2 (WiFi)", "Air 2", "com.apple.ipad-air2-space-gray.icns"},
    {"iPad5,4", "iPad Air 2 (Cellular)", "Air 2", "com.apple.ipad-air2-space-gray.icns"},
    {"iPad6,3", "iPad Pro (9.7 inch, WiFi)", "iPad Pro", "com.apple.ipad-pro-9point7-b4b5b9.icns"},
    {"iPad6,4", "iPad Pro (9.7 inch, WiFi+LTE)", "iPad Pro", "com.apple.ipad-pro-9point7-b4b5b9.icns"},
    {"iPad6,7", "iPad Pro (12.9 inch, WiFi)", "iPad Pro", pro129a},
    {"iPad6,8", "iPad Pro (12.9 inch, WiFi+LTE)", "iPad Pro", pro129a},
    {"iPad6,11", "iPad 5th Gen (WiFi)", "iPad 5th", "com.apple.ipad-5-space-gray.icns"},
    {"iPad6,12", "iPad 5th Gen (WiFi+Cellular)", "iPad 5th", "com.apple.ipad-5-space-gray.icns"},
    {"iPad7,1", "iPad Pro 12.9 inch 2nd Gen (WiFi)", "iPad Pro", pro129a},
    {"iPad7,2", "iPad Pro 12.9 inch 2nd Gen (WiFi+Cellular)", "iPad Pro", pro129a},
    {"iPad7,3", "iPad Pro 10.5 inch (WiFi)", "iPad Pro", "com.apple.ipad-pro-10point5-1.icns"},
    {"iPad7,4", "iPad Pro 10.5 inch (WiFi+Cellular)", "iPad Pro", "com.apple.ipad-pro-10point5-1.icns"},
    {"iPad7,5", "iPad 6th Gen (WiFi)", "iPad 6th", "com.apple.ipad-6-space-gray.icns"},
    {"iPad7,6", "iPad 6th Gen (WiFi+Cellular)", "iPad 6th", "com.apple.ipad-6-space-gray.icns"},
    {"iPad7,11", "iPad 7th Gen 10.2 inch (WiFi)", "iPad 7th", "com.apple.ipad-7-space-gray.icns"},
    {"iPad7,12", "iPad 7th Gen 10.2 inch (WiFi+Cellular)", "iPad 7th", "com.apple.ipad-7-space-gray.icns"},
    {"iPad8,1", "iPad Pro 11 inch (WiFi)", "iPad Pro", pro11a},
    {"iPad8,2", "iPad Pro 11 inch (1TB, WiFi)", "iPad Pro", pro11a},
    {"iPad8,3", "iPad Pro 11 inch (WiFi+Cellular)", "iPad Pro", pro11a},
    {"iPad8,4", "iPad Pro 11 inch (1TB, WiFi+Cellular)", "iPad Pro", pro11a},
    {"iPad8,5", "iPad Pro 12.9 inch 3rd Gen (WiFi)", "iPad Pro", pro129a},
    {"iPad8,6", "iPad Pro 12.9 inch 3rd Gen (1TB, WiFi)", "iPad Pro", pro129a},
    {"iPad8,7", "iPad Pro 12.9 inch 3rd Gen (WiFi+Cellular)", "iPad Pro", pro129a},
    {"iPad8,8", "iPad Pro 12.9 inch 3rd Gen (1TB, WiFi+Cellular)", "iPad Pro", pro129a},
    {"iPad8,9", "iPad Pro 11 inch 2nd Gen (WiFi)", "iPad Pro", pro11a},
    {"iPad8,10", "iPad Pro 11 inch 2nd Gen (WiFi+Cellular)", "iPad Pro", pro11a},
    {"iPad8,11", "iPad Pro 12.9 inch 4th Gen (WiFi)", "iPad Pro", "com.apple.ipad-pro-12point9-2.icns"},
    {"iPad8,12", "iPad Pro 12.9 inch 4th Gen (WiFi+Cellular)", "iPad Pro", "com.apple.ipad-pro-12point9-2.icns"},
    {"iPad11,1", "iPad mini 5th Gen (WiFi)", "Mini", "com.apple.ipad-mini5-1.icns"},
    {"iPad11,2", "iPad mini 5th Gen (WiFi+Cellular)", "Mini", "com.apple.ipad-mini5-1.icns"},
    {"iPad11,3", "iPad Air 3rd Gen (WiFi)", "Air", "com.apple.ipad-air3-1.icns"},
    {"iPad11,4", "iPad Air 3rd Gen (WiFi+Cellular)", "Air", "com.apple.ipad-air3-1.icns"},
    {"iPad11,6", "iPad 8th Gen (WiFi)", "iPad 8th", "com.apple.ipad-pro-wwan-b4b5b9.icns"},
    {"iPad11,7", "iPad 8th Gen (WiFi+Cellular)", "iPad 8th", "com.apple.ipad-pro-wwan-b4b5b9.icns"},
    {"iPad12,1", "iPad 9th Gen (WiFi)", "iPad 9th", "com.apple.ipad-9-1.icns"},
    {"iPad12,2", "iPad 9th Gen (WiFi+Cellular)", "iPad 9th", "com.apple.ipad-9-1.icns"},
    {"iPad13,1", "iPad Air 4th Gen (WiFi)", "Air", "com.apple.ipad-air4-1.icns"},
    {"iPad13,2", "iPad Air 4th Gen (WiFi+Cellular)", "Air", "com.apple.ipad-air4-1.icns"},
    {"iPad13,4", "iPad Pro 11 inch 3rd Gen (WiFi)", "iPad Pro", "com.apple.ipad-pro-11-2.icns"},
    {"iPad13,5", "iPad Pro 11 inch 3rd Gen (WiFi)", "iPad Pro", "com.apple.ipad-pro-11-2.icns"},
    {"iPad13,6", "iPad Pro 11 inch 3rd Gen (WiFi+Cellular)", "iPad Pro", "com.apple.ipad-pro-11-2.icns"},
    {"iPad13,7", "iPad Pro 11 inch 3rd Gen (WiFi+Cellular)", "iPad Pro", "com.apple.ipad-pro-11-2.icns"},
    {"iPad13,8", "iPad Pro 12.9 inch 5th Gen (WiFi)", "iPad Pro", "com.apple.ipad-pro-12point9-3.icns"},
    {"iPad13,9", "iPad Pro 12.9 inch 5th Gen (WiFi)", "iPad Pro", "com.apple.ipad-pro-12point9-3.icns"},
    {"iPad13,10", "iPad Pro 12.9 inch 5th Gen (WiFi+Cellular)", "iPad Pro", "com.apple.ipad-pro-12point9-3.icns"},
    {"iPad13,11", "iPad Pro 12.9 inch 5th Gen (WiFi+Cellular)", "iPad Pro", "com.apple.ipad-pro-12point9-3.icns"},
    {"iPad14,1", "iPad mini 6th Gen (WiFi)", "Mini", "com.apple.ipad-mini6-1.icns"},
    {"iPad14,2", "iPad mini 6th Gen (WiFi+Cellular)", "Mini", "com.apple.ipad-mini6-1.icns"},
    {"iPad14,3-A", "iPad Pro 11 inch 4th Gen", "iPad Pro", pro11a},
    {"iPad14,3-B", "iPad Pro 11 inch 4th Gen", "iPad Pro", pro11a},
    {"iPad14,4-A", "iPad Pro 11 inch 4th Gen", "iPad Pro", pro11a},
    {"iPad14,4-B", "iPad Pro 11 inch 4th Gen", "iPad Pro", pro11a},
    {"iPad14,5-A", "iPad Pro 12.9 inch 6th Gen", "iPad Pro", "com.apple.ipad-pro-12point9-2.icns"},
    {"iPad14,5-B", "iPad Pro 12.9 inch 6th Gen", "iPad Pro", "com.apple.ipad-pro-12point9-2.icns"},
    {"iPad14,6-A", "iPad Pro 12.9 inch 6th Gen", "iPad Pro", "com.apple.ipad-pro-12point9-2.icns"},
    {"iPad14,6-B", "iPad Pro 12.9 inch 6th Gen", "iPad Pro", "com.apple.ipad-pro-12point9-2.icns"},
};
// Used when the text matches no key in iPadRows. The icon name is the same as in the "iPad8,11"
// row, while the plain name "iPad" claims no particular model.
constexpr Row iPadGeneric{"", "iPad", "iPad", "com.apple.ipad-pro-12point9-2.icns"};

// Scans from the top and returns the first row whose key equals the text, or null. The pointer
// leads into one of the constexpr tables, which live as long as the program, so it never dangles;
// a span over a temporary array would break that.
const Row* find(std::span<const Row> rows, const std::string& model) {
  for (const auto& row : rows) {
    // Compares whole strings, with case and without trimming: "iPad8,1" does not match the row
    // "iPad8,10", and "iphone5,1" or "iPhone5,1 " with a space at the end matches nothing.
    if (model == row.key) return &row;
  }
  return nullptr;
}

// Builds the record as the class the caller names, since a Row does not say what kind of device it
// describes; the wrong Kind would give a wrong kind() and so a wrong theme picture. The strings
// are copied into the record, so the setters on one result touch neither the table nor a record
// from another call.
template <typename Kind>
std::shared_ptr<Kind> make(const Row& row) {
  // The null test must come before the conversion, because building a std::string from a null
  // pointer is undefined behaviour. The row "iPhone1,1" takes this path and ends with an empty
  // iconName(), not an empty string.
  return std::make_shared<Kind>(row.name, row.shortName,
                                row.iconName ? std::optional<std::string>(row.iconName) : std::nullopt);
}

// Never returns null: a text without a row gets a record made from the generic row. The caller
// cannot tell the two cases apart by the pointer, only by the names. For example, "Watch9,9" has
// no row and comes back as a Watch named "Apple Watch".
template <typename Kind>
std::shared_ptr<Kind> lookup(std::span<const Row> rows, const Row& generic, const std::string& model) {
  const Row* row = find(rows, model);
  // Both branches are const Row lvalues, so this picks one by reference and copies no row.
  return make<Kind>(row ? *row : generic);
}

}  // namespace

// Searches for the family word anywhere in the text, whereas the tables need the whole text to
// match. "My iPhone5,1" therefore goes to the iPhone family but matches no row, and gives the
// generic iPhone and not the iPhone 5. The result is held as a MobileDevice, yet the object keeps
// its class, so the virtual kind() still answers phone, tablet, watch or audio.
std::shared_ptr<MobileDevice> MobileDevices::device(const std::string& model) {
  // The tests run in a fixed order and the first hit decides: a text with both "iPhone" and
  // "Watch" is answered as a phone.
  if (model.find("iPhone") != std::string::npos) return iPhone(model);
  // Returns whatever iPod gives, even null; the later families are not tried after that. A null
  // from device can thus mean an unlisted iPod as well as a text without a family word.
  if (model.find("iPod") != std::string::npos) return iPod(model);
  if (model.find("iPad") != std::string::npos) return iPad(model);
  if (model.find("Watch") != std::string::npos) return watch(model);
  // Reached by texts of other devices, such as "MacBookPro18,3", and by an empty text. Callers
  // must test the pointer before using it.
  return nullptr;
}

// Does not check that the text belongs to this family: an iPad identifier passed here gives the
// generic iPhone record. Use device when the family is not known.
std::shared_ptr<Phone> MobileDevices::iPhone(const std::string& model) {
  return lookup<Phone>(iPhoneRows, iPhoneGeneric, model);
}

// Calls find and make directly because lookup needs a generic row and this family has none. Of the
// four family methods this is the only one that can return null.
std::shared_ptr<Audio> MobileDevices::iPod(const std::string& model) {
  const Row* row = find(iPodRows, model);
  return row ? make<Audio>(*row) : nullptr;
}

// Passes the tablet table with its own generic row; the two must belong to the same family, as
// lookup cannot notice a mix-up.
std::shared_ptr<Tablet> MobileDevices::iPad(const std::string& model) {
  return lookup<Tablet>(iPadRows, iPadGeneric, model);
}

// Unlike the others, this family's generic name, "Apple Watch", differs from the word "Watch" that
// device searches for.
std::shared_ptr<Watch> MobileDevices::watch(const std::string& model) {
  return lookup<Watch>(watchRows, watchGeneric, model);
}

// Takes the bare family word and compares it exactly, so "iPod" gives 7 but "iPod1,1" gives 0. The
// sizes come from the array types, so they follow the tables when rows are added or removed.
size_t MobileDevices::rowCount(const std::string& family) {
  if (family == "iPhone") return std::size(iPhoneRows);
  if (family == "iPod") return std::size(iPodRows);
  if (family == "iPad") return std::size(iPadRows);
  if (family == "Watch") return std::size(watchRows);
  // An unknown family counts as 0 and is not reported as an error.
  return 0;
}

}  // namespace Hostara
