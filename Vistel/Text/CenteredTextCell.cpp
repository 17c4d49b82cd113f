/*
 * Centres a text vertically by moving its title rectangle down according to the measured text
 * height, then draws into that rectangle.
 */
#include "Vistel/Text/CenteredTextCell.h"

#include "platform/ui/GraphicsContext.h"

namespace Vistel {

double CenteredTextCell::textHeight() const {
  if (text_.empty()) return 0;
  return platform::textMeasurer().boundingSize(text_, attributes_.font, 0).height;
}

platform::Rect CenteredTextCell::baseTitleRect(const platform::Rect& bounds) {
  return platform::Rect::make(bounds.origin.x + 2, bounds.origin.y, std::max(0.0, bounds.size.width - 4),
                              bounds.size.height);
}

platform::Rect CenteredTextCell::titleRectForBounds(const platform::Rect& bounds) const {
  platform::Rect r = baseTitleRect(bounds);
  double t = textHeight();
  // Bounds 40 high with text 16 high give a shift of (40 - 16) x 0.5 = 12. The height stays 40, so
  // the rectangle ends 12 below the bounds; taller text shifts it up.
  return platform::Rect::make(r.origin.x, bounds.origin.y + (bounds.size.height - t) * 0.5, r.size.width,
                              r.size.height);
}

void CenteredTextCell::drawInterior(platform::GraphicsContext& context, const platform::Rect& cellFrame) const {
  context.drawText(text_, titleRectForBounds(cellFrame), attributes_.font, attributes_.foregroundColor,
                   attributes_.paragraphStyle.alignment);
}

}  // namespace Vistel
