#pragma once
// Facts about the host and its processors for the processor controller:
// SystemInfo (host facts and the times of the last two refreshes),
// ProcessorCore (one processor of the device registry with its load), the
// processor discovery, and the small helpers it uses.
//
// On Linux the device registry is sysfs (/sys/devices/system/cpu/cpuN) with
// the device tree's processor nodes where the machine has one; see
// platform/kernel/cpu/ProcessorRegistry.h.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Number.h"
#include "platform/kernel/cpu/ProcessorRegistry.h"

namespace Sondex {

// A point in time as seconds and microseconds since 1 January 1970.
struct TimeValue {
  std::int64_t seconds = 0;
  std::int32_t microseconds = 0;
};

class SystemInfo {
 public:
  std::int32_t cpuCount = 0;  // logical processors online
  std::uint64_t memSize = 0;  // physical memory, bytes
  std::int64_t pageSize = 0;  // memory page size, bytes
  TimeValue booted;           // when the system started
  double time = 0;            // wall-clock time of the latest update
  double timePrevious = 0;    // wall-clock time of the update before
};

class ProcessorCore {
 public:
  ProcessorCore();

  std::string id;  // a new random UUID: the identity of the record
  // Load between the last two updates, a fraction from 0 to 1.
  platform::Number usage = platform::Number::fromDouble(0);
  std::int64_t cpuId = 0;  // position in the registry walk, from 0
  std::optional<platform::Number> clockFrequency;
  std::optional<platform::Number> busFrequency;
  std::optional<platform::Number> timebaseFrequency;
  std::optional<bool> isFirestorm;  // a performance core of the machine's processor
  std::optional<bool> isIcestorm;   // an efficiency core
  bool isAppleSilicon = false;

  friend bool operator==(const ProcessorCore& a, const ProcessorCore& b) { return a.id == b.id; }
};

using ProcessorCoreRef = std::shared_ptr<ProcessorCore>;

// Registry names of the monitoring library.
struct Constants {
  static constexpr std::string_view clockFrequency = "clock-frequency";
  static constexpr std::string_view busFrequency = "bus-frequency";
  // Names of the processor entries on other machines and on Apple silicon;
  // on Linux every processor entry is a "cpuN" folder, whatever the machine.
  static constexpr std::string_view processor = "processor";
  static constexpr std::string_view cpu = "cpu";
};

class IOKitHelper {
 public:
  // A registry number property (byte string, machine byte order): the first
  // four bytes as an unsigned 32-bit number (shorter strings padded with
  // zero bytes), or the first eight as a 64-bit number when there are eight
  // or more. Absent when the property is missing.
  static std::optional<platform::Number> number(const platform::kernel::ProcessorEntry& entry, std::string_view name);
  static std::optional<platform::Number> number(const std::optional<std::string>& bytes);
};

class System {
 public:
  // Whether the machine is Apple silicon: an arm64 kernel on a machine whose
  // device tree names an "apple," platform.
  static bool isAppleSilicon(const std::string& root = "/");
  static bool isAppleSilicon(std::string_view machine, const std::optional<std::string>& machineCompatible);
};

// One ProcessorCore per processor entry, in registry order (cpuId 0, 1, ...).
// The kernel's number of each entry (N of cpuN) goes to kernelNumbers when given.
std::vector<ProcessorCoreRef> discoverProcessors(const platform::kernel::ProcessorRegistry& registry, bool appleSilicon,
                                                 std::vector<int>* kernelNumbers = nullptr);

}  // namespace Sondex
