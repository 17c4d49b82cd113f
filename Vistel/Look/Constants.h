#pragma once
// The library's constants: hairline widths from the main screen's scale
// factor, two texts and the byte-rate steps.

#include <cstdint>
#include <string>

namespace Vistel {

class Constants {
 public:
  // 1 divided by the main screen's scale factor at first read (1 without a
  // screen); never recomputed.
  static double onePixel();
  static double twoPixels() { return 2 * onePixel(); }
  static double fourPixels() { return 4 * onePixel(); }
  static const std::string& emptyString();
  static const std::string& dash();

  static constexpr std::uint64_t kilobyte = 1024;
  static constexpr std::uint64_t megabyte = 1048576;
  static constexpr std::uint64_t gigabyte = 1073741824;
  static constexpr std::uint64_t terabyte = 1099511627776;
  static constexpr std::uint64_t kilobit = 1000;
  static constexpr std::uint64_t megabit = 1000000;
  static constexpr std::uint64_t gigabit = 1000000000;
  static constexpr std::uint64_t terabit = 1000000000000;
};

}  // namespace Vistel
