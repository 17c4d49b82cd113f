#pragma once
// Facts of the main (primary) screen; absent without a display. Where a
// window may lie on the screens.

#include <optional>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {

// Device pixels per point of the primary screen; absent without one.
std::optional<double> mainScreenScaleFactor();
// The primary screen's whole and available rectangles (y down); absent without one.
std::optional<Rect> mainScreenFrame();
std::optional<Rect> mainScreenAvailableFrame();
// The primary screen's physical width in millimetres; absent or 0 when unknown.
std::optional<double> mainScreenPhysicalWidthMillimetres();

// Where a window's frame (y down) lies wholly on a screen: on the usable
// area that shows the largest part of it (the first area, the primary
// screen's, when none shows any: a frame saved on a screen that is gone),
// moved the least into that area. A frame larger than the area is made as
// large as the area when `mayShrink`; otherwise it keeps its size and its
// top-left corner goes to the area's, so that its title bar and close button
// stay reachable. Non-finite coordinates count as the area's top-left
// corner. The frame as it is without any area.
Rect frameOnScreens(const Rect& frame, const std::vector<Rect>& usableAreas, bool mayShrink);
// The same on the usable areas of the screens now connected.
Rect frameOnScreen(const Rect& frame, bool mayShrink);

}  // namespace platform
