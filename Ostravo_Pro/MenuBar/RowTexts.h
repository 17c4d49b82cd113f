#pragma once
// The widget row as text, for panels that show a label beside the status
// item's icon, its tooltip and icon-sized slots: every text the row shows, in
// layout order, each after the sign of its direction ("↑ 2 KB/s" for an
// upload key, "↓ 1.05 MB/s" for a download key), and a guide that only
// changes with the layout, so that the panel keeps the label's room steady:
// each rate as "888.88 MB/s", each other text with its digits as "8".
// Beside the texts, the same values as numbers for the square icon
// (platform/ui/LegibleIcon.h), which rounds them to its size itself.
//
// Main thread only.

#include <string>
#include <vector>

#include "platform/ui/LegibleIcon.h"

namespace Ostravo {

class IMenuBarController;

struct RowTexts {
  std::vector<std::string> texts;
  std::string guide;
  std::vector<platform::IconReading> readings;
};

RowTexts rowTexts(const IMenuBarController& row);

// "↑" for keys ending in "UL", "↓" for "DL", else nothing.
std::string directionSign(const std::string& key);

}  // namespace Ostravo
