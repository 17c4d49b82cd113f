/*
 * Draws an icon button from a background layer and an image layer, both kept for the button's
 * lifetime. The setters store their value and rebuild both through updateLook(); selection goes
 * through resetHover(), which clears the hover flag before the same rebuild. Background and icon
 * take their colour from tint(), so they stay matched.
 */
#include "Vistel/Controls/ToolbarButton.h"

#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/SharedValues.h"

namespace Vistel {

namespace {
constexpr double kRadius = 6;
constexpr double kBackgroundAlpha = 0.22;
}  // namespace

ToolbarButton::ToolbarButton(const platform::Rect& frame)
    : LayerDrawnButton(frame),
      imageLayer_(allocInit<platform::Layer>()),
      backgroundLayer_(allocInit<platform::ShapeLayer>()) {
  trackHover();
  updateLook();
}

void ToolbarButton::setCustomImage(platform::ImageRef image) {
  customImage_ = std::move(image);
  updateLook();
}

void ToolbarButton::setCustomColor(std::optional<platform::Color> color) {
  customColor_ = std::move(color);
  updateLook();
}

void ToolbarButton::setPointSize(double size) {
  pointSize_ = size;
  updateLook();
}

void ToolbarButton::setIconWeight(double weight) {
  iconWeight_ = weight;
  updateLook();
}

void ToolbarButton::setSelected(bool selected) {
  isSelected_ = selected;
  // resetHover() also does the redraw that shows the new selection state.
  resetHover();
}

void ToolbarButton::resetHover() {
  setHoverFlag(false);
  updateLook();
}

platform::Color ToolbarButton::tint() const { return customColor_.value_or(systemColor("controlAccentColor")); }

void ToolbarButton::updateLook() {
  prepareViewLayer(kRadius);
  drawBackground();
  drawIcon();
}

void ToolbarButton::drawBackground() {
  shapeRoundedBackground(*backgroundLayer_, *this, kRadius);
  // The condition is the whole "hover or selected" test, since || binds tighter than ?:. The
  // colour is wrapped in an optional because it shares no common type with std::nullopt.
  backgroundLayer_->setFillColor(hover() || isSelected_ ? std::optional(tint().withAlphaReplaced(kBackgroundAlpha))
                                                        : std::nullopt);
  addToViewLayer(*this, backgroundLayer_);
}

void ToolbarButton::drawIcon() {
  imageLayer_->removeFromSuperlayer();
  imageLayer_->setFrame(bounds());
  // Without a custom image the icon stays null, and setting it as contents wipes the picture drawn
  // before.
  platform::ImageRef icon;
  if (customImage_) icon = tinted(customImage_->asTemplate()->configured({pointSize_, iconWeight_}), tint());
  imageLayer_->setContents(icon);
  // Centring keeps the icon at its configured size, although the layer fills the whole button.
  imageLayer_->setContentsGravity(platform::Layer::ContentsGravity::Center);
  imageLayer_->setContentsScale(controlContentsScale());
  addToViewLayer(*this, imageLayer_);
}

void ToolbarButton::viewWillMoveToWindow(platform::Window* window) {
  LayerDrawnButton::viewWillMoveToWindow(window);
  // The window is not checked, so a move to a null window ends the hover look as well.
  resetHover();
}

void ToolbarButton::mouseDownHandled() {
  if (auto d = delegate()) d->toolbarButtonClicked(*this);
}

}  // namespace Vistel
