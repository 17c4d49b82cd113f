#pragma once
// The data provider of memory use: seven figures from the kernel's memory
// statistics, published in its own store under the keys of Memory.
//
// Linux has no compressor or wired-page counts of its own; the figures are
// taken from /proc/meminfo as follows (all in bytes):
//   active     = Active            (anonymous and file pages in recent use)
//   inactive   = Inactive
//   wired      = Unevictable + KernelStack + PageTables + SUnreclaim
//                (memory that cannot be paged out or reclaimed)
//   compressed = Zswap             (the compressed swap cache; 0 without zswap)
//   free       = MemFree
// Physical memory is MemTotal. Used memory is active + compressed + wired;
// free memory ("M_F") is physical minus used, never below 0, and the used
// fraction ("M_U") is used / physical, between 0 and 1 (0 when the physical
// size is unknown).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Baselith/DataProvider/DataProvider.h"
#include "Sondex/System/OwnStoreProvider.h"
#include "platform/kernel/proc/MemoryInfo.h"

namespace Sondex {

// The controller's data keys.
struct Memory {
  static constexpr const char* active = "M_A";
  static constexpr const char* compressed = "M_C";
  static constexpr const char* inactive = "M_I";
  static constexpr const char* wired = "M_W";
  static constexpr const char* used = "M_T";
  static constexpr const char* free = "M_F";
  static constexpr const char* usedFraction = "M_U";
};

// One reading, bytes.
struct MemoryStatistics {
  double free = 0;
  double active = 0;
  double inactive = 0;
  double wired = 0;
  double compressed = 0;
};

class IMemoryController : public Baselith::IDataProvider {
 public:
  virtual MemoryStatistics readStatistics() const = 0;
};

class MemoryController : public OwnStoreProvider<IMemoryController> {
 public:
  // The live system ("/"), or /proc/meminfo below root.
  explicit MemoryController(std::string root = "/");

  void setup() override;
  void update(double elapsed) override;
  MemoryStatistics readStatistics() const override;

  // The kernel's page size in bytes.
  std::uint64_t pageSize() const { return pageSize_; }

  // The figures of one meminfo reading (zeros when there is none).
  static MemoryStatistics statistics(const std::optional<platform::kernel::MemoryInfo>& info);

 private:
  // Physical memory of a reading, else from sysconf.
  static std::uint64_t physicalMemory(const std::optional<platform::kernel::MemoryInfo>& info);

  platform::kernel::MemoryInfoReader reader_;
  std::uint64_t pageSize_;
};

}  // namespace Sondex
