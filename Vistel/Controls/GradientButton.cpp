/*
 * Paints the button's face as a gradient layer seen through a mask, with the title layer above it.
 * Construction, new colours and the base class's layouts all go through updateLook, which sets up
 * the view's layer, then adds the background, then the title. That order matters: a layer added
 * later lies on top, so a background added last would cover the title.
 */
#include "Vistel/Controls/GradientButton.h"

#include "Vistel/Look/Colors.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/SharedValues.h"

namespace Vistel {

GradientButton::GradientButton(const platform::Rect& frame, std::string title)
    : LayerDrawnButton(frame, std::move(title)),
      maskingLayer_(allocInit<platform::ShapeLayer>()),
      gradientLayer_(allocInit<platform::GradientLayer>()),
      textLayer_(allocInit<platform::TextLayer>()),
      colors_(Colors::defaultColorPair()) {
  updateLook();
}

void GradientButton::setColors(std::vector<platform::Color> colors) {
  colors_ = std::move(colors);
  updateLook();
}

// Needs no rebuild: the radius lives on the view's layer alone, and the stored value is applied
// again by the next updateLook.
void GradientButton::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  if (layer()) layer()->setCornerRadius(radius);
}

void GradientButton::updateLook() {
  prepareViewLayer(cornerRadius_);
  drawBackground();
  drawText();
}

void GradientButton::drawBackground() {
  gradientLayer_->removeFromSuperlayer();
  const platform::Rect b = bounds();
  const platform::Point centre{b.midX(), b.midY()};
  maskingLayer_->setFrame(b);
  maskingLayer_->setPath(cgPath(platform::Path::rect(b)));
  // Only opacity counts in a mask, so the opaque black lets the gradient through over the whole
  // bounds.
  maskingLayer_->setFillColor(systemColor("blackColor"));
  maskingLayer_->setStrokeColor(systemColor("clearColor"));
  maskingLayer_->setPosition(centre);
  maskingLayer_->setContentsScale(controlContentsScale());
  gradientLayer_->setFrame(b);
  gradientLayer_->setColors(colors_);
  gradientLayer_->setStartPoint({0, 0.5});
  gradientLayer_->setEndPoint({1, 0.5});
  gradientLayer_->setMask(maskingLayer_);
  gradientLayer_->setContentsScale(controlContentsScale());
  gradientLayer_->setPosition(centre);
  addToViewLayer(*this, gradientLayer_);
}

void GradientButton::drawText() { drawTitle(*textLayer_, systemColor(isEnabled() ? "whiteColor" : "darkGrayColor")); }

}  // namespace Vistel
