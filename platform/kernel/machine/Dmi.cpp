/*
 * Reads the machine's vendor, model, board and chassis from one sysfs folder and leaves out values
 * that say nothing. read() opens the folder as a registry entry and passes each text property
 * through meaningful(), which trims it, compares it with a list of fill-ins and makes it valid
 * UTF-8. The chassis takes another path: its number is parsed, stored, and given a name by
 * chassisName(). Both helpers are static and touch no files; the root folder is the reader's only
 * state.
 */
#include "platform/kernel/machine/Dmi.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/core/Utf8.h"
#include "platform/kernel/TextFields.h"
#include "platform/kernel/registry/RegistryEntry.h"

namespace platform::kernel {

namespace {

// Lower-cases byte by byte for the comparison in meaningful(). The lambda takes unsigned char
// because std::tolower is undefined for most negative values, which bytes above 0x7f would be
// where char is signed.
std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

DmiReader::DmiReader(std::string root) : root_(std::move(root)) {}

// Trims first, so a fill-in is found whatever blanks or line end surround it. " Default String "
// becomes "Default String", is looked up as "default string" and comes back absent; " Model 5 "
// comes back as "Model 5", with its capitals and inner blank kept.
std::optional<std::string> DmiReader::meaningful(std::string_view value) {
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
  if (value.empty()) return std::nullopt;
  // Entries must be in lower case, as they are compared with the lowered value, and must match all
  // of it: "None" is dropped, "None-2" is kept. The array's size is written out, so a new entry
  // needs the number raised too.
  static constexpr std::array<std::string_view, 20> kFillIns = {"to be filled by o.e.m.",
                                                                "to be filled by oem",
                                                                "default string",
                                                                "system product name",
                                                                "system serial number",
                                                                "system manufacturer",
                                                                "system version",
                                                                "not specified",
                                                                "not applicable",
                                                                "none",
                                                                "n/a",
                                                                "na",
                                                                "oem",
                                                                "o.e.m.",
                                                                "0",
                                                                "0123456789",
                                                                "123456789",
                                                                "type1productconfigid",
                                                                "invalid",
                                                                "unknown"};
  std::string low = lowered(value);
  if (std::find(kFillIns.begin(), kFillIns.end(), low) != kFillIns.end()) return std::nullopt;
  return toValidUtf8(value);
}

// The position in the table is the chassis number, so entries must not be reordered or removed. A
// number without a useful name holds an empty text, which the check below turns into absent.
std::optional<std::string> DmiReader::chassisName(int type) {
  static constexpr std::array<std::string_view, 37> kNames = {"",  // 0 is not defined
                                                              "",  // 1 Other
                                                              "",  // 2 Unknown
                                                              "Desktop",
                                                              "Low Profile Desktop",
                                                              "Pizza Box",
                                                              "Mini Tower",
                                                              "Tower",
                                                              "Portable",
                                                              "Laptop",
                                                              "Notebook",
                                                              "Hand Held",
                                                              "Docking Station",
                                                              "All in One",
                                                              "Sub Notebook",
                                                              "Space-saving",
                                                              "Lunch Box",
                                                              "Main Server Chassis",
                                                              "Expansion Chassis",
                                                              "SubChassis",
                                                              "Bus Expansion Chassis",
                                                              "Peripheral Chassis",
                                                              "RAID Chassis",
                                                              "Rack Mount Chassis",
                                                              "Sealed-case PC",
                                                              "Multi-system chassis",
                                                              "Compact PCI",
                                                              "Advanced TCA",
                                                              "Blade",
                                                              "Blade Enclosure",
                                                              "Tablet",
                                                              "Convertible",
                                                              "Detachable",
                                                              "IoT Gateway",
                                                              "Embedded PC",
                                                              "Mini PC",
                                                              "Stick PC"};
  // The top bit of the byte is the chassis lock flag.
  type &= 0x7f;
  // The range is tested before the table is indexed. For example 138 (0x8a) loses its top bit,
  // becomes 10 and gives "Notebook"; 2 finds an empty entry and 40 lies past the last index, 36,
  // so both are absent.
  if (type < 0 || type >= static_cast<int>(kNames.size()) || kNames[type].empty()) return std::nullopt;
  return std::string(kNames[type]);
}

// Absent only when the folder gives no entry. A property that is missing or a fill-in leaves just
// its own field absent, so even a present result may have no field set.
std::optional<DmiInfo> DmiReader::read() const {
  auto entry = Registry(root_).entry("sys/class/dmi/id");
  if (!entry) return std::nullopt;
  auto field = [&](std::string_view name) -> std::optional<std::string> {
    auto bytes = entry->property(name);
    return bytes ? meaningful(*bytes) : std::nullopt;
  };
  DmiInfo info;
  info.systemVendor = field("sys_vendor");
  info.productName = field("product_name");
  info.productVersion = field("product_version");
  info.productFamily = field("product_family");
  info.productSerial = field("product_serial");
  info.boardVendor = field("board_vendor");
  info.boardName = field("board_name");
  int type;
  // type has no value until parseUnsigned succeeds, so it is used only inside this branch.
  if (auto text = entry->property("chassis_type"); text && parseUnsigned(std::string_view(*text), type)) {
    // The number is stored with its lock bit, while the name is looked up without it: 131 stays
    // 131 and is named "Desktop". A number without a name, such as 2, still sets chassisType.
    info.chassisType = type;
    info.chassis = chassisName(type);
  }
  return info;
}

}  // namespace platform::kernel
