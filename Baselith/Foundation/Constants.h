/*
 * Builds byte-unit sizes as two compile-time chains, so a changed unit carries into the larger
 * ones of its family; the ends, 2^60 and 10^18, fit a signed 64-bit integer, while one more step
 * in either chain would overflow it.
 */
#pragma once
// Byte-unit multiples: binary (1024-based) and decimal (1000-based).

#include <cstdint>

namespace Baselith {

struct Constants {
  static constexpr std::int64_t kibibyte = 1024;
  static constexpr std::int64_t mebibyte = kibibyte * 1024;
  static constexpr std::int64_t gibibyte = mebibyte * 1024;
  static constexpr std::int64_t tebibyte = gibibyte * 1024;
  static constexpr std::int64_t pebibyte = tebibyte * 1024;
  static constexpr std::int64_t exbibyte = pebibyte * 1024;

  static constexpr std::int64_t kilobyte = 1000;
  static constexpr std::int64_t megabyte = kilobyte * 1000;
  static constexpr std::int64_t gigabyte = megabyte * 1000;
  static constexpr std::int64_t terabyte = gigabyte * 1000;
  static constexpr std::int64_t petabyte = terabyte * 1000;
  static constexpr std::int64_t exabyte = petabyte * 1000;
};

}  // namespace Baselith
