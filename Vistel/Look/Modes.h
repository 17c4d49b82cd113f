#pragma once
// Scale steps of a graph, the spreading of text-axis labels, text attribute
// sets, rate units and divisors, and month labels.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/Color.h"
#include "platform/ui/Font.h"

namespace Vistel {

// The step a graph rounds its axis to; none means no rounding.
enum class ScaleMode {
  none,
  one,
  two,
  three,
  four,
  five,
  ten,
  fifteen,
  twenty,
  twentyFive,
  thirty,
  thirtyFive,
  fourty,
  fourtyFive,
  fifty,
  hundred,
  thousand,
  kilobytes,
  megabytes,
};

double rawValue(ScaleMode mode);
// The mode whose raw value equals the number exactly; absent otherwise.
std::optional<ScaleMode> scaleModeFromRawValue(double raw);

enum class TextAlignMode { evenly, centered };

class TextUtilities {
 public:
  // The system font of the size (bold where asked), the colour and a fresh
  // paragraph style with the alignment.
  static platform::TextAttributes attributes(platform::TextAlignment alignment, const platform::Color& color, bool bold,
                                             double size);
};

class Utilities {
 public:
  // Unit and divisor of a rate: bits compare 8 x the rate with the decimal
  // steps, bytes compare the rate with the binary steps; a rate at a step
  // takes that step.
  static std::string speedUnit(std::uint64_t bytesPerSecond, bool bits);
  static double speedDivisor(std::uint64_t bytesPerSecond, bool bits);
  // The stand-alone abbreviated month name ("LLL") of a time stamp, in the
  // current locale and the time zone in use (platform::currentTimeZoneId);
  // empty for a time that is not finite or millions of years away.
  static std::string monthLabel(double secondsSince1970);
};

}  // namespace Vistel

template <>
struct std::hash<Vistel::ScaleMode> {
  std::size_t operator()(Vistel::ScaleMode mode) const noexcept;
};
