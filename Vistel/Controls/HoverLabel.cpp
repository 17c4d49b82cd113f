/*
 * Draws a text field's content with its own background, text and icon layers, using the helpers
 * shared with the layer-drawn buttons. It derives from the text field and not from
 * LayerDrawnButton, so it handles hover tracking, layout and appearance changes itself. These
 * events and most setters end in updateLook, which adds the layers from back to front.
 */
#include "Vistel/Controls/HoverLabel.h"

#include "Vistel/Controls/LayerDrawnButton.h"
#include "Vistel/Controls/ToggleButton.h"
#include "Vistel/Look/Colors.h"
#include "Vistel/Look/SharedValues.h"
#include "platform/ui/Appearance.h"

namespace Vistel {

namespace {
constexpr double kRadius = 6;
}  // namespace

HoverLabel::HoverLabel(const platform::Rect& frame, std::string text)
    : platform::TextField(frame, std::move(text)),
      textLayer_(allocInit<platform::TextLayer>()),
      backgroundLayer_(allocInit<platform::ShapeLayer>()),
      imageLayer_(allocInit<platform::Layer>()) {
  replaceHoverTrackingArea(*this, trackingArea_);
  updateLook();
}

platform::Color HoverLabel::onColor() const {
  // Stays in force until the function returns, so the colour is looked up under the label's
  // appearance and not whichever one is current.
  platform::ScopedDrawingAppearance appearance(effectiveAppearance());
  return Colors::selectionBackground();
}

platform::Color HoverLabel::hoverColor() const { return toggleHoverColor(*this); }

void HoverLabel::setOn(bool on) {
  isOn_ = on;
  updateLook();
}

void HoverLabel::setIcon(platform::ImageRef icon) {
  icon_ = std::move(icon);
  updateLook();
}

void HoverLabel::setStringValue(std::string text) {
  // The base must store the text first, because the rebuild reads it back through stringValue().
  platform::TextField::setStringValue(std::move(text));
  updateLook();
}

void HoverLabel::updateLook() {
  setWantsLayer(true);
  layer()->setMasksToBounds(true);
  layer()->setCornerRadius(kRadius);
  drawBackground();
  drawText();
  drawIcon();
}

void HoverLabel::drawBackground() {
  shapeRoundedBackground(*backgroundLayer_, *this, kRadius);
  // On wins over hover, so a label that is on does not change its fill under the pointer. With
  // neither, the empty value clears the fill left by the previous rebuild.
  backgroundLayer_->setFillColor(isOn_    ? std::optional(onColor())
                                 : hover_ ? std::optional(hoverColor())
                                          : std::nullopt);
  addToViewLayer(*this, backgroundLayer_);
}

void HoverLabel::drawText() {
  layoutTitleLayer(*textLayer_, *this, stringValue(), hasFont() ? std::optional(font()) : std::nullopt,
                   systemColor(isOn_ ? "systemBlueColor" : "labelColor"));
}

void HoverLabel::drawIcon() { layoutLeadingIcon(*imageLayer_, *this, icon_, iconSize_); }

void HoverLabel::layout() {
  platform::TextField::layout();
  // The area was registered with the bounds of that moment, so a resized label needs a new one.
  replaceHoverTrackingArea(*this, trackingArea_);
  updateLook();
}

void HoverLabel::viewDidChangeEffectiveAppearance() {
  platform::TextField::viewDidChangeEffectiveAppearance();
  updateLook();
}

// Empty, without a call to the base, so that the field does not paint its text a second time
// beside the text layer.
void HoverLabel::draw(platform::GraphicsContext&, const platform::Rect&) {}

void HoverLabel::mouseEntered(const platform::MouseEvent& event) {
  platform::TextField::mouseEntered(event);
  // Set before the rebuild, since drawBackground picks the fill from this flag.
  hover_ = true;
  updateLook();
}

void HoverLabel::mouseExited(const platform::MouseEvent& event) {
  platform::TextField::mouseExited(event);
  hover_ = false;
  updateLook();
}

}  // namespace Vistel
