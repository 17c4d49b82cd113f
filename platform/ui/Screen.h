#pragma once
// Facts of the main (primary) screen; absent without a display.

#include <optional>

#include "platform/ui/Geometry.h"

namespace platform {

// Device pixels per point of the primary screen; absent without one.
std::optional<double> mainScreenScaleFactor();
// The primary screen's whole and available rectangles (y down); absent without one.
std::optional<Rect> mainScreenFrame();
std::optional<Rect> mainScreenAvailableFrame();
// The primary screen's physical width in millimetres; absent or 0 when unknown.
std::optional<double> mainScreenPhysicalWidthMillimetres();

}  // namespace platform
