#pragma once
// The one place where the numbers of the data store become the texts the
// application shows, so the widget row, the overlay and the pages always use
// the current unit: the providers publish numbers (the rates of "N_S_UL" and
// "N_S_DL" are bytes per second, whatever the unit), and whoever shows them
// formats them here when it draws.

#include <cstdint>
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
// number (its own text while it has none yet), every other identifier's own
// display string.
std::string of(const Baselith::Identifier& identifier);

}  // namespace Ostravo::DisplayText
