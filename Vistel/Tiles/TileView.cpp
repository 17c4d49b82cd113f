#include "Vistel/Tiles/TileView.h"

#include "Vistel/Look/Colors.h"
#include "platform/ui/GraphicsContext.h"

namespace Vistel {

TileView::TileView(const platform::Rect& frame) : platform::View(frame) {}

void TileView::setRadius(double radius) {
  radius_ = radius;
  setNeedsDisplay();
}

void TileView::setSelected(bool selected) {
  isSelected_ = selected;
  setNeedsDisplay();
}

void TileView::resetHover() {
  if (!enableHover_) return;
  mouseOver_ = false;
  setNeedsDisplay();
}

void TileView::awakeFromLayout() {
  platform::View::awakeFromLayout();
  addTrackingArea(bounds(), kHoverTrackingOptions);
}

void TileView::viewDidChangeEffectiveAppearance() {
  platform::View::viewDidChangeEffectiveAppearance();
  setNeedsDisplay();
}

void TileView::mouseEntered(const platform::MouseEvent& event) {
  platform::View::mouseEntered(event);
  if (!enableHover_) return;
  mouseOver_ = true;
  setNeedsDisplay();
  if (auto d = delegate()) d->didEnter(*this);
}

void TileView::mouseExited(const platform::MouseEvent& event) {
  platform::View::mouseExited(event);
  if (!enableHover_) return;
  mouseOver_ = false;
  setNeedsDisplay();
  if (auto d = delegate()) d->didExit(*this);
}

void TileView::mouseDown(const platform::MouseEvent& event) {
  if (!disableInteraction_) platform::View::mouseDown(event);
  if (!isSelectable_) return;
  if (auto d = delegate()) d->didClick(*this);
}

void TileView::draw(platform::GraphicsContext& context, const platform::Rect&) {
  const platform::Color fill = mouseOver_ ? Colors::tileHoverBackground() : Colors::tileBackground();
  context.fill(platform::Path::roundedRect(bounds(), radius_, radius_), fill);
  if (!isSelected_) return;
  platform::StrokeStyle ring;
  ring.lineWidth = 3;
  context.stroke(platform::Path::roundedRect(bounds().insetBy(1, 1), radius_, radius_),
                 platform::Color::system("linkColor"), ring);
}

HoverView::HoverView(const platform::Rect& frame) : platform::View(frame) {}

void HoverView::setRadius(double radius) {
  radius_ = radius;
  setNeedsDisplay();
}

void HoverView::resetHover() {
  if (!enableHover_) return;
  mouseOver_ = false;
  setNeedsDisplay();
}

void HoverView::awakeFromLayout() {
  platform::View::awakeFromLayout();
  addTrackingArea(bounds(), kHoverTrackingOptions);
}

void HoverView::viewDidChangeEffectiveAppearance() {
  platform::View::viewDidChangeEffectiveAppearance();
  setNeedsDisplay();
}

void HoverView::mouseEntered(const platform::MouseEvent& event) {
  platform::View::mouseEntered(event);
  if (!enableHover_) return;
  mouseOver_ = true;
  setNeedsDisplay();
}

void HoverView::mouseExited(const platform::MouseEvent& event) {
  platform::View::mouseExited(event);
  if (!enableHover_) return;
  mouseOver_ = false;
  setNeedsDisplay();
}

void HoverView::draw(platform::GraphicsContext& context, const platform::Rect& dirty) {
  if (!mouseOver_) {
    platform::View::draw(context, dirty);
    return;
  }
  context.fill(platform::Path::roundedRect(bounds(), kHighlightRadius, kHighlightRadius), hoverColor_);
}

}  // namespace Vistel
