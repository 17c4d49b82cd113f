#pragma once
// Host-wide processor facts from /proc: the tick counters of /proc/stat (all
// processors and each one), the boot time, and the counts of /proc/loadavg.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/FileReader.h"

namespace platform::kernel {

// Ticks (USER_HZ) since boot, as the kernel counts them on one line of /proc/stat.
struct CpuTicks {
  std::uint64_t user = 0;  // includes guest time
  std::uint64_t nice = 0;  // includes guest_nice time
  std::uint64_t system = 0;
  std::uint64_t idle = 0;
  std::uint64_t iowait = 0;
  std::uint64_t irq = 0;
  std::uint64_t softirq = 0;
  std::uint64_t steal = 0;
};

struct SystemStat {
  CpuTicks total;  // the "cpu" line
  struct Processor {
    int number = 0;  // N of "cpuN"
    CpuTicks ticks;
  };
  std::vector<Processor> processors;     // the online processors, in file order
  std::optional<std::int64_t> bootTime;  // "btime", seconds since 1970
};

struct LoadAverage {
  double one = 0, five = 0, fifteen = 0;
  std::uint32_t runnable = 0;  // scheduling entities running now
  std::uint32_t threads = 0;   // scheduling entities (threads) in the system
};

// Keeps both files open from one reading to the next (see KeptFile), so
// one reader serves one thread at a time.
class SystemStatReader {
 public:
  explicit SystemStatReader(std::string root = "/");

  std::optional<SystemStat> readStat() const;
  std::optional<LoadAverage> readLoadAverage() const;

  static std::optional<SystemStat> parseStat(std::string_view text);
  static std::optional<LoadAverage> parseLoadAverage(std::string_view text);

 private:
  mutable KeptFile stat_;
  mutable KeptFile loadAverage_;
};

}  // namespace platform::kernel
