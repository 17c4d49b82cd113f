#pragma once
// The square icon of a status item, for slots that show a square only (an
// XEmbed tray, status notifier hosts that draw no label, hosts that draw a
// named icon): up to two readings drawn from their numbers, one per line
// (the first above), at a size the slot's pixels hold.
//
// Each line keeps a fixed, legible height (at 22 pixels: digits 8 pixels
// high in a condensed bold face) and its unit letters; what does not fit is
// rounded away (fewer decimals, then no arrow) rather than drawn smaller:
// "1.05 MB/s" reads "1.1M" at 22 pixels and "↓1.05M" at 48. Bits keep their
// "b" ("13Kb"), bytes lose the "B" after a prefix ("13K"). A line that still
// does not fit is narrowed, and only past that made smaller. A value without
// a number reads "-".
//
// The lines carry a halo of the opposite lightness, so they stay readable on
// a light and a dark panel whatever the program's own appearance; where the
// host tells its text colour (an XEmbed tray's _NET_SYSTEM_TRAY_COLORS) the
// lines take it.

#include <QColor>
#include <QImage>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One value the icon shows, as numbers (the row's own formatter made them).
struct IconReading {
  enum class Direction { None, Up, Down };
  Direction direction = Direction::None;
  // The number in its unit ("1.05" of "1.05 MB/s"); absent: no value ("-").
  std::optional<double> value;
  // The decimals the row shows.
  int decimals = 0;
  // The unit as the row writes it: "KB/s", "Mb/s", "GB", "%", or nothing.
  std::string unit;
  // A value that is no number (a name, an address): shown as it is, made to fit.
  std::string text;

  bool operator==(const IconReading&) const = default;
};

struct IconColors {
  QColor text;
  QColor halo;
  bool operator==(const IconColors&) const = default;
};

// Black on a light panel, white on a dark one, or the host's own text colour
// when it told one; the halo is of the other lightness.
IconColors iconColors(bool darkPanel, std::optional<QColor> hostText = std::nullopt);

// The letters a unit keeps in the icon: "KB/s" -> "K", "B/s" -> "B", "Mb/s" -> "Mb", "%" -> "%".
std::string iconUnit(const std::string& unit);

// The text of one line as drawn: the arrow when `arrow`, the number at
// `decimals`, the unit's letters.
std::string iconLine(const IconReading& reading, int decimals, bool arrow);

// The icon for a square slot of `pixels` device pixels (transparent where no line is).
QImage legibleIcon(const std::vector<IconReading>& readings, int pixels, const IconColors& colors);

// What legibleIcon() draws for each line at that size (tests, logs).
std::vector<std::string> legibleIconLines(const std::vector<IconReading>& readings, int pixels);

}  // namespace platform
