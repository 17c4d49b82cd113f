#pragma once
// The one place where the numbers of the data store become the texts the
// application shows, so the widget row, the overlay and the pages always use
// the current unit: the providers publish numbers (the rates of "N_S_UL" and
// "N_S_DL" are bytes per second, whatever the unit), and whoever shows them
// formats them here when it draws.

#include <cstdint>
#include <optional>
#include <string>

#include "Baselith/DataProvider/Identifier.h"

namespace Ostravo::DisplayText {

// A rate of bytes per second in the unit of the bit-mode setting:
// "1.5 MB/s", or "12.58 Mb/s" in bits. Not divided by the refresh interval.
std::string rate(std::uint64_t bytesPerSecond);

// True for the keys whose numbers are rates ("N_S_UL", "N_S_DL").
bool isRate(const std::string& key);

// The public address after its country's flag, or "-" while the lookup has
// not found both (the stored placeholder "-" counts as not found).
std::string publicAddress();

// What a line shows for an identifier: a rate in the current unit from its
// number, every other identifier's own display string; the placeholder "-"
// while it has no value (a rate before an interface was measured).
std::string of(const Baselith::Identifier& identifier);

// What a line shows, as a number and its unit where it is one (a rate: the
// same number and unit as of() writes), else as its text.
struct Parts {
  std::optional<double> value;  // absent: no number
  int decimals = 0;
  std::string unit;  // "KB/s", "Mb/s"
  std::string text;  // without a number: what of() shows
};
Parts partsOf(const Baselith::Identifier& identifier);

}  // namespace Ostravo::DisplayText
