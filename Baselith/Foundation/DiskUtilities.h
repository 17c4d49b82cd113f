#pragma once
// Byte sizes and transfer rates as short texts with a unit ("1.5 GB",
// "512 KB/s", "12.34 Mb/s"). The texts do not follow the locale: English unit
// abbreviations and a full stop as decimal point. Sizes and byte rates step
// by 1024, bit rates by 1000.

#include <cstdint>
#include <string>

namespace Baselith {

struct DiskUtilities {
  // A rate as its number and unit: what speedString writes, before it is
  // written ("1.05 MB/s" is 1.05..., 2 decimals, "MB/s").
  struct Speed {
    double value = 0;
    int decimals = 0;
    const char* unit = "B/s";
  };
  static Speed speed(std::uint64_t bytesPerSecond, bool bits);

  static std::string sizeString(std::uint64_t bytes);
  // Two decimals for MB/s, GB/s, Mb/s and Gb/s.
  static std::string speedString(std::uint64_t bytesPerSecond, bool bits);
  // bytes / seconds as speedString renders it; "-" unless seconds > 0.
  static std::string speedStringForInterval(std::uint64_t bytes, bool bits, double seconds);
  // Whole numbers, except two decimals for GB/s.
  static std::string shortSpeedString(std::uint64_t bytesPerSecond, bool bits);
  static std::string shortSpeedStringForInterval(std::uint64_t bytes, bool bits, double seconds);
};

}  // namespace Baselith
