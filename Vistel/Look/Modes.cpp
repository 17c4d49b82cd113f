/*
 * Converts between scale modes and their numbers, picks the unit and divisor for a transfer rate,
 * and names months. One table serves both directions of the scale conversion as well as the hash.
 * speedUnit and speedDivisor both take their index from rateStep, which keeps the unit text and
 * the divisor in agreement for the same arguments. monthLabel keeps a formatter per thread, so it
 * needs no lock.
 */
#include "Vistel/Look/Modes.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "Vistel/Look/Constants.h"
#include "platform/core/Calendar.h"
#include "platform/core/Locale.h"
#include "platform/core/Saturating.h"

namespace Vistel {
namespace {

// Both lookups scan this table from the top and stop at the first match, so modes and numbers must
// each stay unique for a round trip to return the same mode.
constexpr std::array<std::pair<ScaleMode, double>, 19> kScaleModes = {{
    {ScaleMode::none, 0},
    {ScaleMode::one, 1},
    {ScaleMode::two, 2},
    {ScaleMode::three, 3},
    {ScaleMode::four, 4},
    {ScaleMode::five, 5},
    {ScaleMode::ten, 10},
    {ScaleMode::fifteen, 15},
    {ScaleMode::twenty, 20},
    {ScaleMode::twentyFive, 25},
    {ScaleMode::thirty, 30},
    {ScaleMode::thirtyFive, 35},
    {ScaleMode::fourty, 40},
    {ScaleMode::fourtyFive, 45},
    {ScaleMode::fifty, 50},
    {ScaleMode::hundred, 100},
    {ScaleMode::thousand, 1000},
    {ScaleMode::kilobytes, 1048576},
    {ScaleMode::megabytes, 1073741824},
}};

// Index 0..4 of the step a rate falls in (below the first step .. fourth and above).
int rateStep(std::uint64_t bytesPerSecond, bool bits) {
  std::uint64_t value = bytesPerSecond;
  if (bits) {
    // Rates of 2^61 bytes per second and more saturate instead of wrapping.
    value = platform::saturatingMultiply<std::uint64_t>(bytesPerSecond, 8);
  }
  const std::uint64_t steps[4] = {
      bits ? Constants::kilobit : Constants::kilobyte, bits ? Constants::megabit : Constants::megabyte,
      bits ? Constants::gigabit : Constants::gigabyte, bits ? Constants::terabit : Constants::terabyte};
  int step = 0;
  // The steps ascend, so the last one reached wins. With a kilobit of 1000, 125 bytes per second
  // become 1000 bits and give index 1, while 124 become 992 and stay at index 0.
  for (int i = 0; i < 4; ++i) {
    if (value >= steps[i]) step = i + 1;
  }
  return step;
}

}  // namespace

double rawValue(ScaleMode mode) {
  for (auto& [m, v] : kScaleModes) {
    if (m == mode) return v;
  }
  return 0;
}

// The comparison is exact: 25 gives twentyFive, 25.5 gives nothing, and NaN matches no entry.
std::optional<ScaleMode> scaleModeFromRawValue(double raw) {
  for (auto& [m, v] : kScaleModes) {
    if (v == raw) return m;
  }
  return std::nullopt;
}

platform::TextAttributes TextUtilities::attributes(platform::TextAlignment alignment, const platform::Color& color,
                                                   bool bold, double size) {
  return {bold ? platform::Font::boldSystem(size) : platform::Font::system(size), color,
          platform::ParagraphStyle{alignment}};
}

std::string Utilities::speedUnit(std::uint64_t bytesPerSecond, bool bits) {
  static const char* const bitUnits[] = {"b/s", "Kb/s", "Mb/s", "Gb/s", "Tb/s"};
  static const char* const byteUnits[] = {"B/s", "KB/s", "MB/s", "GB/s", "TB/s"};
  // The index selects from five texts, which must stay in the order of the steps in rateStep.
  int step = rateStep(bytesPerSecond, bits);
  if (step < 0 || step > 4) return Constants::dash();
  return bits ? bitUnits[step] : byteUnits[step];
}

// The leading 1 leaves rates below the first step undivided. For bits the divisor belongs to 8 x
// the rate, the value rateStep compared. Single precision holds powers of two exactly, but 10^12
// becomes 999999995904.
double Utilities::speedDivisor(std::uint64_t bytesPerSecond, bool bits) {
  const std::uint64_t steps[5] = {
      1, bits ? Constants::kilobit : Constants::kilobyte, bits ? Constants::megabit : Constants::megabyte,
      bits ? Constants::gigabit : Constants::gigabyte, bits ? Constants::terabit : Constants::terabyte};
  // The step read as a single-precision number, as the unit table is kept.
  return static_cast<double>(static_cast<float>(steps[rateStep(bytesPerSecond, bits)]));
}

std::string Utilities::monthLabel(double secondsSince1970) {
  // Far beyond the calendar's years there is no month to name.
  if (!std::isfinite(secondsSince1970) || std::fabs(secondsSince1970) > 1e14) return {};
  // One formatter per thread, made again only when the locale or the time
  // zone in use changes.
  struct Cached {
    std::string locale;
    std::string zone;
    std::unique_ptr<platform::DateFormatter> format;
  };
  thread_local Cached cached;
  std::string locale = platform::currentLocaleId();
  std::string zone = platform::currentTimeZoneId();
  // The strings move into the cache only after the formatter has been built from them; moved
  // earlier, they could reach it empty.
  if (!cached.format || cached.locale != locale || cached.zone != zone) {
    cached.format = std::make_unique<platform::DateFormatter>(locale, zone);
    cached.format->setPattern("LLL");
    cached.locale = std::move(locale);
    cached.zone = std::move(zone);
  }
  return cached.format->string(secondsSince1970);
}

}  // namespace Vistel

// Hashes the bit pattern of the raw value, which differs for every mode in the table.
std::size_t std::hash<Vistel::ScaleMode>::operator()(Vistel::ScaleMode mode) const noexcept {
  return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(Vistel::rawValue(mode)));
}
