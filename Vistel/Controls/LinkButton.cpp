/*
 * Passes construction straight to the platform button and reads the enabled flag afresh whenever
 * the cursor rectangles are rebuilt.
 */
#include "Vistel/Controls/LinkButton.h"

namespace Vistel {

LinkButton::LinkButton(const platform::Rect& frame, std::string title, Style style)
    : platform::Button(frame, std::move(title), style) {}

void LinkButton::resetCursorRects() {
  addCursorRect(bounds(), isEnabled() ? platform::Cursor::PointingHand : platform::Cursor::Arrow);
}

}  // namespace Vistel
