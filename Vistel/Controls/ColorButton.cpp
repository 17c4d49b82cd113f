/*
 * Draws a push button as a rounded shape with a title over it. The setters store a value and run
 * updateLook, which prepares the view's layer, then redraws the background, then the title;
 * setCornerRadius instead changes only the live layer.
 */
#include "Vistel/Controls/ColorButton.h"

#include "Vistel/Look/SharedValues.h"

namespace Vistel {

using platform::Color;

ColorButton::ColorButton(const platform::Rect& frame, std::string title)
    : LayerDrawnButton(frame, std::move(title)),
      textLayer_(allocInit<platform::TextLayer>()),
      backgroundLayer_(allocInit<platform::ShapeLayer>()),
      color_(systemColor("controlAccentColor")) {
  // Virtual calls in a constructor stop at this class, so an override of updateLook in a subclass
  // does not run here.
  updateLook();
}

void ColorButton::setFill(bool fill) {
  fill_ = fill;
  updateLook();
}

void ColorButton::setLineWidth(double width) {
  lineWidth_ = width;
  updateLook();
}

void ColorButton::setColor(Color color) {
  color_ = std::move(color);
  updateLook();
}

void ColorButton::setTextColor(std::optional<Color> color) {
  textColor_ = std::move(color);
  updateLook();
}

void ColorButton::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  if (layer()) layer()->setCornerRadius(radius);
}

void ColorButton::updateLook() {
  prepareViewLayer(cornerRadius_);
  drawBackground();
  drawText();
}

void ColorButton::drawBackground() {
  shapeRoundedBackground(*backgroundLayer_, *this, cornerRadius_);
  backgroundLayer_->setLineWidth(lineWidth_);
  if (isEnabled()) {
    backgroundLayer_->setStrokeColor(color_);
    backgroundLayer_->setFillColor(fill_ ? std::optional(color_) : std::nullopt);
  } else {
    // color_ and fill_ are left untouched, so the first pass after enabling brings the chosen look
    // back.
    backgroundLayer_->setStrokeColor(systemColor("lightGrayColor"));
    backgroundLayer_->setFillColor(systemColor("lightGrayColor"));
  }
  addToViewLayer(*this, backgroundLayer_);
}

void ColorButton::drawText() {
  drawTitle(*textLayer_, isEnabled() ? textColor_.value_or(color_) : systemColor("darkGrayColor"));
}

}  // namespace Vistel
