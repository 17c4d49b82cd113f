/*
 * Stacks three layers, background, title and image, and rebuilds them in that order so that the
 * image ends up on top. Hover state comes from the base class, which calls updateLook on entry and
 * exit; the setters here that affect the look call it too.
 */
#include "Vistel/Controls/HoverButton.h"

#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/SharedValues.h"

namespace Vistel {

namespace {
constexpr double kRadius = 6;
}  // namespace

HoverButton::HoverButton(const platform::Rect& frame, std::string title)
    : LayerDrawnButton(frame, std::move(title)),
      textLayer_(allocInit<platform::TextLayer>()),
      imageLayer_(allocInit<platform::Layer>()),
      backgroundLayer_(allocInit<platform::ShapeLayer>()),
      textColor_(systemColor("textColor")) {
  // Has to be called once here: until then the base neither keeps a tracking area nor changes the
  // hover flag.
  trackHover();
  updateLook();
}

void HoverButton::setTextColor(platform::Color color) {
  textColor_ = std::move(color);
  updateLook();
}

void HoverButton::setAlwaysShowBackground(bool on) {
  alwaysShowBackground_ = on;
  updateLook();
}

void HoverButton::setCustomImage(platform::ImageRef image) {
  customImage_ = std::move(image);
  updateLook();
}

void HoverButton::updateLook() {
  prepareViewLayer(kRadius);
  drawBackground();
  drawText();
  drawImage();
}

void HoverButton::drawBackground() {
  shapeRoundedBackground(*backgroundLayer_, *this, kRadius);
  backgroundLayer_->setStrokeColor(std::nullopt);
  // Tested first so that the disabled grey wins over hover and over the always-on background.
  if (!isEnabled()) {
    backgroundLayer_->setFillColor(systemColor("lightGrayColor"));
  } else if (hover() || alwaysShowBackground_) {
    double grey = isDark(*this) ? 41 / 255.0 : 242 / 255.0;
    backgroundLayer_->setFillColor(platform::Color::rgba(grey, grey, grey));
  } else {
    // The layer is reused between rebuilds, so the earlier fill must be cleared explicitly.
    backgroundLayer_->setFillColor(std::nullopt);
  }
  addToViewLayer(*this, backgroundLayer_);
}

void HoverButton::drawText() { drawTitle(*textLayer_, textColor_); }

void HoverButton::drawImage() { layoutCentredImageLayer(*imageLayer_, *this, customImage_); }

void HoverButton::mouseDownHandled() {
  // Locking the weak reference into a local keeps the delegate alive for the length of the call.
  if (auto d = delegate()) d->hoverButtonClicked(*this);
}

}  // namespace Vistel
