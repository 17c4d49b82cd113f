/*
 * Paints a button from three layers that are created once and restyled on each change. The
 * constructor and both setters end in updateLook, which prepares the view's layer and then handles
 * background, title and image in that order.
 */
#include "Vistel/Controls/RoundButton.h"

#include "Vistel/Look/SharedValues.h"

namespace Vistel {

namespace {
constexpr double kRadius = 4;
}  // namespace

RoundButton::RoundButton(const platform::Rect& frame, std::string title)
    : LayerDrawnButton(frame, std::move(title)),
      textLayer_(allocInit<platform::TextLayer>()),
      imageLayer_(allocInit<platform::Layer>()),
      backgroundLayer_(allocInit<platform::ShapeLayer>()),
      color_(systemColor("systemBlueColor")) {
  // Needs color_ and the three layers, so it runs in the body, after all of them are initialised.
  updateLook();
}

void RoundButton::setColor(platform::Color color) {
  color_ = std::move(color);
  updateLook();
}

void RoundButton::setCustomImage(platform::ImageRef image) {
  customImage_ = std::move(image);
  updateLook();
}

void RoundButton::updateLook() {
  // The background shape gets the same radius, so its corners match those of the view's layer.
  prepareViewLayer(kRadius);
  drawBackground();
  drawText();
  drawImage();
}

void RoundButton::drawBackground() {
  shapeRoundedBackground(*backgroundLayer_, *this, kRadius);
  backgroundLayer_->setStrokeColor(std::nullopt);
  backgroundLayer_->setFillColor(color_);
  addToViewLayer(*this, backgroundLayer_);
}

void RoundButton::drawText() { drawTitle(*textLayer_, systemColor("whiteColor")); }

void RoundButton::drawImage() { layoutCentredImageLayer(*imageLayer_, *this, customImage_); }

}  // namespace Vistel
