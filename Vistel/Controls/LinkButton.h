#pragma once
// A button for link-like texts: an ordinary platform button (link style
// unless another is given: the title in the link colour) that shows the
// pointing-hand cursor over its whole area while it is enabled, the arrow
// while disabled. The cursor follows the enabled flag as it was when the
// window last rebuilt the button's cursor rectangles (moving into a window,
// a change of size, Window::invalidateCursorRectsForView); changing the
// flag alone does not rebuild them.

#include <string>

#include "platform/ui/Controls.h"

namespace Vistel {

class LinkButton : public platform::Button {
 public:
  explicit LinkButton(const platform::Rect& frame = {}, std::string title = {}, Style style = Style::Link);

  // One rectangle over the bounds; the base adds none.
  void resetCursorRects() override;
};

}  // namespace Vistel
