/*
 * Shows a title or an image over a faint fill of the button's colour, which sits on the view's own
 * layer and needs no background layer. A new colour calls updateLook directly, while padding and
 * shape changes reach it through the base class's layout.
 */
#include "Vistel/Controls/HierarchicalButton.h"

#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/SharedValues.h"
#include "platform/ui/Appearance.h"

namespace Vistel {

namespace {
constexpr double kBackgroundAlpha = 0.22;
constexpr double kImageSide = 16;
}  // namespace

HierarchicalButton::HierarchicalButton(const platform::Rect& frame, std::string title)
    : LayerDrawnButton(frame, std::move(title)),
      textLayer_(allocInit<platform::TextLayer>()),
      imageLayer_(allocInit<platform::Layer>()),
      color_(systemColor("systemBlueColor")) {
  updateLook();
}

void HierarchicalButton::setHorizontalPadding(double padding) {
  horizontalPadding_ = padding;
  layout();
}

void HierarchicalButton::setVerticalPadding(double padding) {
  verticalPadding_ = padding;
  layout();
}

void HierarchicalButton::setRound(bool round) {
  isRound_ = round;
  layout();
}

void HierarchicalButton::setColor(platform::Color color) {
  color_ = std::move(color);
  updateLook();
}

platform::Size HierarchicalButton::intrinsicContentSize() const {
  platform::Size base = LayerDrawnButton::intrinsicContentSize();
  // Each padding is a total for both sides, not per side: a base of 60 x 20 with paddings 10 and 4
  // gives 70 x 24.
  return {base.width + horizontalPadding_, base.height + verticalPadding_};
}

void HierarchicalButton::updateLook() {
  setWantsLayer(true);
  // Both layers come off first because at most one goes back. Otherwise a button that changes from
  // image to title would keep showing the old image.
  textLayer_->removeFromSuperlayer();
  imageLayer_->removeFromSuperlayer();
  // A radius of half the height makes the capsule: 15 for a button 30 high.
  prepareViewLayer(isRound_ ? frame().height() / 2 : 4.0);
  layer()->setBackgroundColor(color_.withAlphaReplaced(kBackgroundAlpha));
  if (!title().empty()) {
    drawText();
  } else if (image()) {
    drawImage(image());
  }
}

void HierarchicalButton::drawText() { drawTitle(*textLayer_, color_); }

void HierarchicalButton::drawImage(const platform::ImageRef& image) {
  // Callers can reach this method directly; without an image the layer stays as it was.
  if (!image) return;
  imageLayer_->setFrame(platform::Rect::make(0, 0, bounds().width(), bounds().height()));
  // The tint is drawn into the picture now, in the button's appearance.
  platform::ScopedDrawingAppearance appearance(effectiveAppearance());
  imageLayer_->setContents(resized(tinted(image->asTemplate(), color_), kImageSide, kImageSide));
  imageLayer_->setContentsScale(controlContentsScale());
  addToViewLayer(*this, imageLayer_);
}

}  // namespace Vistel
