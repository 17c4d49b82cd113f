#pragma once
// The processors as the kernel's device registry describes them: one entry
// per /sys/devices/system/cpu/cpuN, with the properties of its device-tree
// node (cpuN/of_node) where the machine has a device tree.
//
// Properties are byte strings. Numbers are given in the machine's byte order
// (little-endian here), four bytes for a 32-bit value and eight for a 64-bit
// one: device-tree cells (big-endian) are converted, and a processor without a
// "clock-frequency" node property gets its highest cpufreq frequency in Hz.
// "compatible" keeps the device tree's bytes (names separated by zero bytes).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/registry/RegistryEntry.h"

namespace platform::kernel {

// A registry entry made in memory, with the properties above.
struct ProcessorEntry : RegistryEntry {
  int number = 0;  // N of cpuN
};

class ProcessorRegistry {
 public:
  explicit ProcessorRegistry(std::string root = "/");

  // Every processor entry, ordered by number.
  std::vector<ProcessorEntry> processors() const;
  // The number of online processors ("online" ranges); absent when unknown.
  std::optional<int> onlineCount() const;
  // The machine's own "compatible" names (root node of the device tree), or absent.
  std::optional<std::string> machineCompatible() const;
  // The hardware name of the running kernel (uname's machine field).
  static std::string machine();

  // "0-3,5,7-8" -> 7; absent when malformed.
  static std::optional<int> countCpuList(std::string_view list);
  // Big-endian device-tree cells (4 or 8 bytes) as a little-endian number of the same width.
  static std::optional<std::string> cellsToNumber(std::string_view cells);

 private:
  std::string root_;
};

}  // namespace platform::kernel
