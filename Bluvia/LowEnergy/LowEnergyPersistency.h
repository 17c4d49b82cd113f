#pragma once
// Two lists of Bluetooth peripheral identifiers kept in the standard user
// defaults, each a property-list array of texts:
//   "NoBatteryServiceDevices"  peripherals found to lack the Battery service
//   "MonitoredDevicesKey"      peripherals to connect as soon as they are seen
// Each list is cached: loaded once, on first read (thread-safe), and changed
// afterwards only through the operations here. The add and remove operations
// start from the stored list, so a change another process made survives them;
// the caches see such a change only after the next add, remove or set.
// Entries compare as exact text. The list operations take no lock: callers
// (the low-energy finder) run on the main thread.

#include <optional>
#include <string>
#include <vector>

namespace Bluvia {

class LowEnergyPersistency {
 public:
  LowEnergyPersistency() = delete;

  static const std::vector<std::string>& noBatteryServiceDevices();
  static const std::vector<std::string>& monitoredDevices();

  // The array of texts stored under the key, else (missing, or anything
  // else) the empty list.
  static std::vector<std::string> load(const std::string& key);

  static void addNoBatteryServiceDevice(const std::string& id);
  static void setNoBatteryServiceDevices(std::vector<std::string> list);
  static void addMonitoredDevice(const std::string& id);
  // Removes every entry equal to the identifier.
  static void removeMonitoredDevice(const std::string& id);
  static void setMonitoredDevices(std::vector<std::string> list);
  // False for an absent identifier.
  static bool isMonitored(const std::optional<std::string>& id);

  // Forgets both caches, so the next read loads again (tests).
  static void resetCache();

  static constexpr const char* noBatteryServiceKey = "NoBatteryServiceDevices";
  static constexpr const char* monitoredKey = "MonitoredDevicesKey";
};

}  // namespace Bluvia
