#pragma once
// The processors as the kernel describes them: /proc/cpuinfo (name, maker)
// and the topology in sysfs (which logical processors share a core, and
// which cores are the fast and which the frugal ones).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::kernel {

// /proc/cpuinfo: one block of "key : value" lines per processor (some
// architectures add a block for the whole machine, such as "Hardware" or
// "Model" on ARM boards).
class CpuInfo {
 public:
  using Fields = std::map<std::string, std::string, std::less<>>;

  static CpuInfo parse(std::string_view text);

  const std::vector<Fields>& blocks() const { return blocks_; }
  // The value of the first block that has the key.
  std::optional<std::string> first(std::string_view key) const;
  // The processor's name: "model name" (x86, ARM with a name), "cpu model"
  // (MIPS), "cpu" (PowerPC), "uarch" (RISC-V) or "Processor" (older ARM).
  std::optional<std::string> processorName() const;
  // The blocks that describe a processor ("processor" lines).
  size_t processorCount() const;

 private:
  std::vector<Fields> blocks_;
};

// The physical cores among a set of logical processors: unique
// (package, core) pairs.
struct CoreCounts {
  std::uint32_t performance = 0;
  std::uint32_t efficiency = 0;
};

struct CpuTopology {
  struct Processor {
    int number = 0;               // N of cpuN
    std::optional<int> package;   // topology/physical_package_id
    std::optional<int> core;      // topology/core_id
    std::optional<int> capacity;  // cpu_capacity (ARM: 1024 for the fastest)
  };
  std::vector<Processor> online;                      // the online processors, by number
  std::uint32_t configured = 0;                       // present processors (online or not)
  std::optional<std::vector<int>> hybridPerformance;  // /sys/devices/cpu_core/cpus
  std::optional<std::vector<int>> hybridEfficiency;   // /sys/devices/cpu_atom/cpus

  // Unique (package, core) pairs among the online processors; a processor
  // without topology counts as a core of its own.
  std::uint32_t physicalCores() const;
  std::uint32_t physicalCores(const std::vector<int>& numbers) const;
  // Performance and efficiency cores by the processors' own data: the hybrid
  // processor lists where the machine has them, else the processors'
  // capacities (the cores of the lowest capacity are the efficiency cores
  // when capacities differ; all cores are performance cores when they do
  // not). Absent when the machine gives neither.
  std::optional<CoreCounts> coreKinds() const;
};

class ProcessorReader {
 public:
  explicit ProcessorReader(std::string root = "/");

  std::optional<CpuInfo> cpuInfo() const;
  // Absent when sysfs lists no online processors.
  std::optional<CpuTopology> topology() const;

  // "0-3,5,7-8" -> {0,1,2,3,5,7,8}; absent when malformed or when it names
  // more than 65,536 processors.
  static std::optional<std::vector<int>> parseCpuList(std::string_view list);

 private:
  std::string root_;
};

}  // namespace platform::kernel
