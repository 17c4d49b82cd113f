/*
 * Reads the kernel's power supplies and HID devices, joins them into property tables, and turns
 * those tables into battery records. allTables() reads sysfs and labels each table with a class,
 * record() makes one record from one table, and the scans filter, order and collect the results. A
 * scan leaves the stored list alone, so devices() shows a change only after refresh() or
 * setDevices().
 */
#include "Bluvia/Hid/BluetoothFinder.h"

#include <functional>
#include <unordered_set>

#include "Bluvia/Model/Manufacturers.h"
#include "Bluvia/Model/Resources.h"
#include "platform/kernel/devices/HidDevices.h"
#include "platform/kernel/devices/PowerSupply.h"

namespace Bluvia {

using platform::kernel::HidDeviceReader;
using platform::kernel::PowerSupplyEntry;
using platform::kernel::PowerSupplyReader;

namespace {

struct Family {
  const char* className;
  const char* prefix;
};
// Order counts twice: classOf() takes the first matching prefix, and registryClasses() passes this
// order to the scans, where the earlier class wins a duplicate. The dash in "hid-" keeps that
// entry from catching names such as "hidpp_battery_0".
constexpr Family families[] = {
    {"hidpp_battery", "hidpp_battery"},
    {"wacom_battery", "wacom_battery"},
    {"ps-controller-battery", "ps-controller-battery"},
    {"sony_controller_battery", "sony_controller_battery"},
    {"nintendo_switch_controller_battery", "nintendo_switch_controller_battery"},
    {"hid", "hid-"},
};

std::string classOf(const std::string& supplyName) {
  for (const auto& family : families) {
    if (supplyName.rfind(family.prefix, 0) == 0) return family.className;
  }
  return "other";
}

// Gives null both for a missing key and for a value of another type, because any_cast needs the
// exact type. What allTables() stores and what record() asks for must therefore agree: VendorID is
// a platform::Number, but ProductID is a std::int64_t.
template <typename T>
const T* get(const PropertyTable& table, const char* key) {
  auto it = table.find(key);
  return it == table.end() ? nullptr : std::any_cast<T>(&it->second);
}

bool anyTextValue(const PropertyTable& table, const std::function<bool(const std::string&)>& test) {
  for (const auto& [key, value] : table) {
    if (auto* text = std::any_cast<std::string>(&value); text && test(*text)) return true;
  }
  return false;
}

}  // namespace

BluetoothFinder::BluetoothFinder(std::string root) : root_(std::move(root)) {}

const std::vector<std::string>& BluetoothFinder::registryClasses() {
  static const std::vector<std::string> classes = [] {
    std::vector<std::string> out;
    for (const auto& family : families) out.emplace_back(family.className);
    // classOf()'s fallback has no entry in families; without this line scan() would pass over
    // those supplies.
    out.emplace_back("other");
    return out;
  }();
  return classes;
}

std::vector<std::pair<std::string, PropertyTable>> BluetoothFinder::allTables() const {
  std::vector<std::pair<std::string, PropertyTable>> out;
  HidDeviceReader hid(root_);
  for (const PowerSupplyEntry& entry : PowerSupplyReader(root_).entries()) {
    if (!entry.isDeviceScope()) continue;
    PropertyTable table;
    std::optional<platform::kernel::HidDevice> device;
    // Without a matching HID device the table gets no transport, vendor or product, and record()
    // later rejects it.
    if (entry.deviceName) device = hid.device(*entry.deviceName);
    std::string address = device && !device->uniq.empty() ? device->uniq : entry.serialNumber.value_or("");
    table["DeviceAddress"] = address.empty() ? entry.name : address;
    if (entry.capacity) table["BatteryPercent"] = platform::Number::fromInt64(*entry.capacity);
    if (entry.status) table["Status"] = *entry.status;
    if (entry.manufacturer) table["Manufacturer"] = *entry.manufacturer;
    if (device) {
      table["Transport"] = device->transport();
      table["VendorID"] = platform::Number::fromUInt32(device->vendorId);
      table["ProductID"] = static_cast<std::int64_t>(device->productId);
      std::string product = entry.modelName && !entry.modelName->empty() ? *entry.modelName : device->hidName;
      table["Product"] = product;
      if (device->primaryUsage) {
        auto [page, usage] = *device->primaryUsage;
        if (page == 0x01 && usage == 0x02) table["HIDDefaultBehavior"] = std::string("Mouse");
        if (page == 0x01 && usage == 0x06) table["HIDDefaultBehavior"] = std::string("Keyboard");
        if (page == 0x0D && usage == 0x05) table["HIDDefaultBehavior"] = std::string("Trackpad");
      }
    }
    out.emplace_back(classOf(entry.name), std::move(table));
  }
  return out;
}

std::optional<std::vector<PropertyTable>> BluetoothFinder::properties(const std::string& className) const {
  std::vector<PropertyTable> out;
  for (auto& [name, table] : allTables()) {
    if (name == className) out.push_back(std::move(table));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::shared_ptr<SingleBatteryDevice> BluetoothFinder::record(const PropertyTable& table) const {
  const auto* address = get<std::string>(table, "DeviceAddress");
  const auto* percent = get<platform::Number>(table, "BatteryPercent");
  const auto* transport = get<std::string>(table, "Transport");
  const auto* vendor = get<platform::Number>(table, "VendorID");
  const auto* product = get<std::int64_t>(table, "ProductID");
  const auto* name = get<std::string>(table, "Product");
  if (!address || !percent || !transport || !vendor || !product || !name || name->empty()) return nullptr;

  // Trackpad is the result when no test below matches. The HID behavior text is tried first; if it
  // is absent or not recognized, the text values are searched for mouse markers, then for keyboard
  // ones, and last the key names. A product called "Slim Keyboard" with no behavior text and no
  // mouse marker thus becomes a keyboard.
  DeviceType type = DeviceType::trackpad;
  const auto* behavior = get<std::string>(table, "HIDDefaultBehavior");
  if (auto byBehavior = behavior ? deviceTypeFromRawValue(*behavior) : std::nullopt) {
    type = *byBehavior;
  } else if (anyTextValue(table, [&](const std::string& v) { return v == mouseIdentifier; }) ||
             anyTextValue(table, [&](const std::string& v) { return v == mouseIdentifierUsb; })) {
    type = DeviceType::mouse;
  } else if (anyTextValue(table, [&](const std::string& v) { return v == keyboardIdentifier; }) ||
             anyTextValue(table,
                          [](const std::string& v) { return lowercased(v).find("keyboard") != std::string::npos; })) {
    type = DeviceType::keyboard;
  } else {
    for (const auto& [key, value] : table) {
      if (lowercased(key).find("keyboard") != std::string::npos) type = DeviceType::keyboard;
    }
  }

  auto device = std::make_shared<SingleBatteryDevice>(type, *name, *percent);
  device->setProductId(*product);
  const auto* status = get<std::string>(table, "Status");
  device->setIsCharging(*transport == "USB" || (status && *status == "Charging"));
  device->setSerial(*address);
  const auto& makers = Manufacturers::names();
  // The maker comes from the vendor number alone, and an unlisted number leaves it absent. The
  // table's "Manufacturer" text is not used here, though anyTextValue() does search it.
  auto maker = makers.find(vendor->unsignedShortValue());
  device->setManufacturer(maker == makers.end() ? std::nullopt : std::optional<std::string>(maker->second));
  return device;
}

std::vector<BatteryDeviceRef> BluetoothFinder::scan(const std::string& className) const {
  std::vector<BatteryDeviceRef> out;
  for (const auto& [name, table] : allTables()) {
    if (name != className) continue;
    if (auto device = record(table)) out.push_back(std::move(device));
  }
  return out;
}

std::vector<BatteryDeviceRef> BluetoothFinder::scan() const {
  // Read once and reused for every class, so all passes see the same snapshot. The classes form
  // the outer loop so that the earlier one claims a duplicate.
  auto tables = allTables();
  std::unordered_set<BatteryDeviceRef, BatteryDeviceHash, BatteryDeviceEqual> seen;
  std::vector<BatteryDeviceRef> out;
  for (const auto& className : registryClasses()) {
    for (const auto& [name, table] : tables) {
      if (name != className) continue;
      auto device = record(table);
      // The set holds its own reference, so the record can still be moved into the list after the
      // insert.
      if (device && seen.insert(device).second) out.push_back(std::move(device));
    }
  }
  return out;
}

// The list is emptied before sysfs is read, so a scan that throws leaves it empty rather than
// stale. Records are made anew each time; pointers kept from an earlier refresh are not updated.
void BluetoothFinder::refresh() {
  devices_.clear();
  auto found = scan();
  devices_.insert(devices_.end(), found.begin(), found.end());
}

}  // namespace Bluvia
