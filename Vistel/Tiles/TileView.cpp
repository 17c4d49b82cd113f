/*
 * Keeps a hover flag for a view and draws from it. Pointer entry and exit change the flag, ask for
 * a redraw and then call a hook, which the tile uses to tell its delegate. Clicks take a separate
 * path that leaves both the hover flag and the selection alone.
 */
#include "Vistel/Tiles/TileView.h"

#include "Vistel/Look/Colors.h"
#include "platform/ui/GraphicsContext.h"

namespace Vistel {

void HoverTrackingView::setRadius(double radius) {
  radius_ = radius;
  setNeedsDisplay();
}

void HoverTrackingView::resetHover() {
  if (!enableHover_) return;
  mouseOver_ = false;
  setNeedsDisplay();
}

void HoverTrackingView::awakeFromLayout() {
  platform::View::awakeFromLayout();
  addTrackingArea(bounds(), kHoverTrackingOptions);
}

void HoverTrackingView::viewDidChangeEffectiveAppearance() {
  platform::View::viewDidChangeEffectiveAppearance();
  setNeedsDisplay();
}

void HoverTrackingView::mouseEntered(const platform::MouseEvent& event) {
  platform::View::mouseEntered(event);
  // The base view has already had the event, so switching hovering off stops only the flag, the
  // redraw and the report.
  if (!enableHover_) return;
  mouseOver_ = true;
  setNeedsDisplay();
  // Called after the flag is set, so a delegate that asks mouseOver() sees the new state.
  pointerDidCross(true);
}

void HoverTrackingView::mouseExited(const platform::MouseEvent& event) {
  platform::View::mouseExited(event);
  if (!enableHover_) return;
  mouseOver_ = false;
  setNeedsDisplay();
  pointerDidCross(false);
}

TileView::TileView(const platform::Rect& frame) : HoverTrackingView(frame) {}

void TileView::setSelected(bool selected) {
  isSelected_ = selected;
  setNeedsDisplay();
}

void TileView::pointerDidCross(bool entered) {
  auto d = delegate();
  if (!d) return;
  if (entered) {
    d->didEnter(*this);
  } else {
    d->didExit(*this);
  }
}

void TileView::mouseDown(const platform::MouseEvent& event) {
  if (!disableInteraction_) platform::View::mouseDown(event);
  // The two switches are independent: with interaction disabled and the tile selectable, the base
  // view is skipped but the delegate still hears the click.
  if (!isSelectable_) return;
  if (auto d = delegate()) d->didClick(*this);
}

void TileView::draw(platform::GraphicsContext& context, const platform::Rect&) {
  const platform::Color fill = mouseOver() ? Colors::tileHoverBackground() : Colors::tileBackground();
  context.fill(platform::Path::roundedRect(bounds(), radius(), radius()), fill);
  // The ring goes on after the fill, which would otherwise cover its inner half.
  if (!isSelected_) return;
  platform::StrokeStyle ring;
  ring.lineWidth = 3;
  context.stroke(platform::Path::roundedRect(bounds().insetBy(1, 1), radius(), radius()),
                 platform::Color::system("linkColor"), ring);
}

HoverView::HoverView(const platform::Rect& frame) : HoverTrackingView(frame) {}

void HoverView::draw(platform::GraphicsContext& context, const platform::Rect& dirty) {
  if (!mouseOver()) {
    platform::View::draw(context, dirty);
    return;
  }
  context.fill(platform::Path::roundedRect(bounds(), kHighlightRadius, kHighlightRadius), hoverColor_);
}

}  // namespace Vistel
