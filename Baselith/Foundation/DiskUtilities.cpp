/*
 * Turns byte counts and transfer rates into short texts with a unit. Sizes and byte rates are
 * scaled by powers of two, while bit rates are first multiplied by eight and then divided by the
 * kilo, mega and giga constants. speedString prints what speed chooses, whereas shortSpeedString
 * picks its units itself and mostly shows whole numbers. The interval methods work out a rate per
 * second and pass it to one of those two.
 */
#include "Baselith/Foundation/DiskUtilities.h"

#include <fmt/format.h>

#include <array>

#include "Baselith/Foundation/Constants.h"
#include "Baselith/Foundation/String.h"
#include "platform/core/Saturating.h"

namespace Baselith {

namespace {

// These three serve as thresholds next to shifts by 10, 20 and 30, so they have to stay equal to
// those powers of two.
constexpr std::uint64_t KiB = Constants::kibibyte;
constexpr std::uint64_t MiB = Constants::mebibyte;
constexpr std::uint64_t GiB = Constants::gibibyte;
constexpr std::uint64_t kilo = Constants::kilobyte;
constexpr std::uint64_t mega = Constants::megabyte;
constexpr std::uint64_t giga = Constants::gigabyte;

// n / 2^shift in floating point (the count rounded first, then scaled exactly).
double scaled(std::uint64_t n, int shift) {
  // The shift must be done in 64 bits, because the largest unit needs 2^60.
  return static_cast<double>(n) * (1.0 / static_cast<double>(1ull << shift));
}

// Eight times a byte count, held at the top of the range instead of wrapping.
std::uint64_t bitsOf(std::uint64_t bytes) { return platform::saturatingMultiply<std::uint64_t>(bytes, 8); }

// "1.50" -> "1.5", "2.00" -> "2", "1024.00" -> "1024".
std::string withoutTrailingZeros(std::string text) {
  while (!text.empty() && text.back() == '0') text.pop_back();
  // Expects a text with a decimal point: a bare "100" would already have shrunk to "1".
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// bytes / seconds, truncated to a whole rate; absent unless seconds > 0.
std::optional<std::uint64_t> rateOver(std::uint64_t bytes, double seconds) {
  if (!(seconds > 0)) return std::nullopt;  // also refuses not-a-number
  return platform::ratePerSecond(bytes, seconds);
}

}  // namespace

std::string DiskUtilities::sizeString(std::uint64_t bytes) {
  if (bytes == 0) return "0 B";
  if (bytes < KiB) return fmt::format("{} B", bytes);
  struct Unit {
    int shift;
    const char* name;
    int decimals;
  };
  static constexpr std::array<Unit, 6> units{
      {{10, "KB", 2}, {20, "MB", 1}, {30, "GB", 2}, {40, "TB", 2}, {50, "PB", 2}, {60, "EB", 2}}};
  const Unit* unit = &units[0];
  // The last unit reached wins, so the table must stay in ascending order. The choice is made
  // before rounding: 1048575 bytes is still below 2^20 and reads "1024 KB".
  for (const Unit& candidate : units) {
    if (bytes >= (1ull << candidate.shift)) unit = &candidate;
  }
  const std::string number = fmt::format("{:.{}f}", scaled(bytes, unit->shift), unit->decimals);
  return withoutTrailingZeros(number) + " " + unit->name;
}

DiskUtilities::Speed DiskUtilities::speed(std::uint64_t bytesPerSecond, bool bits) {
  auto whole = [](std::uint64_t n, const char* unit) { return Speed{static_cast<double>(n), 0, unit}; };
  if (!bits) {
    if (bytesPerSecond < KiB) return whole(bytesPerSecond, "B/s");
    // The shift drops the fraction: 1535 bytes per second shows as 1 KB/s.
    if (bytesPerSecond < MiB) return whole(bytesPerSecond >> 10, "KB/s");
    if (bytesPerSecond < GiB) return {scaled(bytesPerSecond, 20), 2, "MB/s"};
    return {scaled(bytesPerSecond, 30), 2, "GB/s"};
  }
  const std::uint64_t d = bitsOf(bytesPerSecond);
  if (d < kilo) return whole(d, "b/s");
  if (d < mega) return whole(d / kilo, "Kb/s");
  if (d < giga) return {static_cast<double>(d) / mega, 2, "Mb/s"};
  // Rates of a terabit and more stay in Gb/s rather than reading as zero.
  return {static_cast<double>(d) / giga, 2, "Gb/s"};
}

std::string DiskUtilities::speedString(std::uint64_t bytesPerSecond, bool bits) {
  const Speed s = speed(bytesPerSecond, bits);
  // The precision comes from the chosen unit; with 0 decimals no point is printed.
  return fmt::format("{:.{}f} {}", s.value, s.decimals, s.unit);
}

std::string DiskUtilities::shortSpeedString(std::uint64_t bytesPerSecond, bool bits) {
  if (!bits) {
    if (bytesPerSecond < KiB) return fmt::format("{} B/s", bytesPerSecond);
    if (bytesPerSecond < MiB) return fmt::format("{} KB/s", bytesPerSecond >> 10);
    // Truncates where speed keeps two decimals; only the GB/s text below has a fraction.
    if (bytesPerSecond < GiB) return fmt::format("{} MB/s", bytesPerSecond >> 20);
    return fmt::format("{:.2f} GB/s", scaled(bytesPerSecond, 30));
  }
  const std::uint64_t d = bitsOf(bytesPerSecond);
  if (d < kilo) return fmt::format("{} b/s", d);
  if (d < mega) return fmt::format("{} Kb/s", d / kilo);
  if (d < giga) return fmt::format("{} Mb/s", d / mega);
  return fmt::format("{} Gb/s", d / giga);
}

std::string DiskUtilities::speedStringForInterval(std::uint64_t bytes, bool bits, double seconds) {
  // The rate is cut to whole bytes before any conversion to bits: 10 bytes in 4 seconds become 2
  // bytes per second, so 16 b/s and not 20.
  auto rate = rateOver(bytes, seconds);
  return rate ? speedString(*rate, bits) : String::placeholder();
}

std::string DiskUtilities::shortSpeedStringForInterval(std::uint64_t bytes, bool bits, double seconds) {
  auto rate = rateOver(bytes, seconds);
  return rate ? shortSpeedString(*rate, bits) : String::placeholder();
}

}  // namespace Baselith
