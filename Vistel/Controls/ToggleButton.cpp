/*
 * Draws a two-state button from three layers that are created once and restyled on each rebuild.
 * State changes here end in updateLook(), which prepares the view's layer and then does
 * background, title and icon in that order, reading the on, hover and enabled flags afresh. A
 * handled press changes no state; it only passes the button to the delegate, if that still exists.
 */
#include "Vistel/Controls/ToggleButton.h"

#include "Vistel/Look/Colors.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/SharedValues.h"

namespace Vistel {

namespace {
constexpr double kRadius = 6;
constexpr double kIconInset = 4;
}  // namespace

// The result is a fixed choice for the appearance at the time of the call, so callers must ask
// again after an appearance change.
platform::Color toggleHoverColor(const platform::View& view) {
  if (isDark(view)) return systemColor("quaternaryLabelColor").withAlphaReplaced(0.4);
  return platform::Color::rgba(242 / 255.0, 242 / 255.0, 242 / 255.0);
}

void layoutLeadingIcon(platform::Layer& layer, platform::View& view, const platform::ImageRef& icon,
                       platform::Size size) {
  // Detaching comes before the checks so that a cleared icon or a zero size also removes the icon
  // shown before.
  layer.removeFromSuperlayer();
  // Written as "not above 0" so that a NaN side is rejected as well.
  if (!icon || !(size.width > 0) || !(size.height > 0)) return;
  // A 16-point-high icon in a view 28 high gets y = 14 - 8 = 6.
  layer.setFrame(
      platform::Rect::make(kIconInset, view.bounds().height() * 0.5 - size.height * 0.5, size.width, size.height));
  layer.setContents(resized(icon, size.width, size.height));
  layer.setContentsGravity(platform::Layer::ContentsGravity::Center);
  layer.setContentsScale(controlContentsScale());
  // shared_from_this() requires that the layer is already owned by a shared_ptr.
  addToViewLayer(view, layer.shared_from_this());
}

ToggleButton::ToggleButton(const platform::Rect& frame, std::string title)
    : LayerDrawnButton(frame, std::move(title)),
      textLayer_(allocInit<platform::TextLayer>()),
      backgroundLayer_(allocInit<platform::ShapeLayer>()),
      imageLayer_(allocInit<platform::Layer>()),
      onColor_(Colors::selectionBackground()) {
  trackHover();
  // During construction this virtual call runs the version of this class, even when a subclass
  // overrides it.
  updateLook();
}

void ToggleButton::setOnColor(platform::Color color) {
  onColor_ = std::move(color);
  updateLook();
}

void ToggleButton::setAlwaysShowBackground(bool on) {
  alwaysShowBackground_ = on;
  updateLook();
}

platform::Color ToggleButton::hoverColor() const { return toggleHoverColor(*this); }

void ToggleButton::setOn(bool on) {
  isOn_ = on;
  // Without this, a button switched off by a click would keep its hover background, as the pointer
  // is still over it.
  setHoverFlag(false);
  updateLook();
}

void ToggleButton::setIcon(platform::ImageRef icon) {
  icon_ = std::move(icon);
  // iconSize_ starts at 0 x 0 and its setter does not redraw, so setting the size before the icon
  // makes the icon show at once.
  updateLook();
}

void ToggleButton::updateLook() {
  prepareViewLayer(kRadius);
  drawBackground();
  drawText();
  drawIcon();
}

void ToggleButton::drawBackground() {
  shapeRoundedBackground(*backgroundLayer_, *this, kRadius);
  if (!isEnabled()) {
    backgroundLayer_->setFillColor(systemColor("lightGrayColor"));
  } else if (isOn_) {
    backgroundLayer_->setFillColor(onColor_);
  } else if (hover() || alwaysShowBackground_) {
    backgroundLayer_->setFillColor(hoverColor());
  } else {
    // The layer is reused, so the fill of the previous state has to be cleared explicitly.
    backgroundLayer_->setFillColor(std::nullopt);
  }
  addToViewLayer(*this, backgroundLayer_);
}

void ToggleButton::drawText() {
  platform::Color color = isOn_ ? systemColor("systemBlueColor") : systemColor("labelColor");
  if (alwaysShowBackground_ && hover() && !isOn_) {
    color = systemColor(isDark(*this) ? "systemTealColor" : "systemBlueColor");
  }
  drawTitle(*textLayer_, color);
}

void ToggleButton::drawIcon() { layoutLeadingIcon(*imageLayer_, *this, icon_, iconSize_); }

void ToggleButton::viewDidChangeEffectiveAppearance() {
  LayerDrawnButton::viewDidChangeEffectiveAppearance();
  updateLook();
}

void ToggleButton::mouseDownHandled() {
  if (auto d = delegate()) d->toggleButtonClicked(*this);
}

}  // namespace Vistel
