/*
 * Turns layout, hover, enabled and mouse events of a platform button into calls of the subclass's
 * updateLook and press hooks. The free functions below hold the layer steps that buttons and
 * labels share. They detach a layer before reshaping it, so a rebuild can be repeated at will and
 * the order of adding back decides what lies on top.
 */
#include "Vistel/Controls/LayerDrawnButton.h"

#include "Vistel/Look/DrawingHelpers.h"
#include "platform/ui/PressAnimation.h"

namespace Vistel {

using platform::Rect;

// Does not call updateLook: it is pure virtual and the subclass's layers do not exist yet, so each
// subclass makes the first call itself.
LayerDrawnButton::LayerDrawnButton(const Rect& frame, std::string title) : platform::Button(frame, std::move(title)) {}

void LayerDrawnButton::animatePress() { platform::PressAnimation::press(*this); }

void LayerDrawnButton::animateRelease() { platform::PressAnimation::release(*this); }

void LayerDrawnButton::trackHover() {
  tracksHover_ = true;
  replaceHoverTrackingArea(*this, trackingArea_);
}

void LayerDrawnButton::layout() {
  platform::Button::layout();
  if (tracksHover_) replaceHoverTrackingArea(*this, trackingArea_);
  updateLook();
}

void LayerDrawnButton::draw(platform::GraphicsContext&, const Rect&) {}

void LayerDrawnButton::mouseDown(const platform::MouseEvent& event) {
  // Remembered so that the release follows the answer given at the press. A button disabled while
  // held down still gets its release effect and does not stay shrunk.
  pressAccepted_ = acceptsMouseDown();
  if (!pressAccepted_) return;
  if (pressAnimates()) animatePress();
  platform::Button::mouseDown(event);
}

void LayerDrawnButton::mouseUp(const platform::MouseEvent& event) {
  if (!pressAccepted_) return;
  // Cleared before the base's release, which may run the action, so that a further mouseUp without
  // a new press is ignored.
  pressAccepted_ = false;
  platform::Button::mouseUp(event);
  if (pressAnimates()) animateRelease();
  mouseDownHandled();
}

void LayerDrawnButton::mouseEntered(const platform::MouseEvent& event) {
  platform::Button::mouseEntered(event);
  // While hoverFollowsPointer() says no, the flag keeps its last value and entry and exit cause no
  // rebuild.
  if (!tracksHover_ || !hoverFollowsPointer()) return;
  hover_ = true;
  updateLook();
}

void LayerDrawnButton::mouseExited(const platform::MouseEvent& event) {
  platform::Button::mouseExited(event);
  if (!tracksHover_ || !hoverFollowsPointer()) return;
  hover_ = false;
  updateLook();
}

void LayerDrawnButton::setEnabled(bool enabled) {
  platform::Button::setEnabled(enabled);
  updateLook();
}

void LayerDrawnButton::prepareViewLayer(double cornerRadius) {
  setWantsLayer(true);
  layer()->setMasksToBounds(true);
  layer()->setCornerRadius(cornerRadius);
}

bool LayerDrawnButton::drawTitle(platform::TextLayer& text, const platform::Color& color) {
  return layoutTitleLayer(text, *this, title(), hasFont() ? std::optional(font()) : std::nullopt, color);
}

double controlContentsScale() { return mainScaleFactor(); }

void replaceHoverTrackingArea(platform::View& view, std::optional<int>& area) {
  // The old area goes first; otherwise each layout would leave one more area on the view,
  // reporting the same entries and exits.
  if (area) view.removeTrackingArea(*area);
  area = view.addTrackingArea(view.bounds(), platform::TrackMouseEnteredAndExited | platform::TrackActiveAlways);
}

bool layoutTitleLayer(platform::TextLayer& layer, platform::View& view, const std::string& text,
                      const std::optional<platform::Font>& font, const platform::Color& color) {
  layer.removeFromSuperlayer();
  // Checked after the layer was detached, so a title drawn earlier disappears once the font is
  // gone.
  if (!font) return false;
  platform::Size measured = platform::textMeasurer().boundingSize(text, *font, view.frame().width());
  const Rect b = view.bounds();
  layer.setFont(*font);
  layer.setFontSize(font->pointSize);
  layer.setForegroundColor(color);
  layer.setString(text);
  // Text measured at 40 x 16 in bounds of 100 x 30 gets its origin at (30, 7).
  layer.setFrame(Rect::make(b.width() * 0.5 - measured.width * 0.5, b.height() * 0.5 - measured.height * 0.5,
                            measured.width, measured.height));
  layer.setWrapped(false);
  layer.setAlignmentMode(platform::TextLayer::Alignment::Center);
  layer.setContentsScale(controlContentsScale());
  // Requires the layer to be owned by a shared_ptr, as the layers made with allocInit are;
  // shared_from_this fails for one held by value.
  addToViewLayer(view, layer.shared_from_this());
  return true;
}

// Leaves the shape detached, so it stays invisible until the caller adds it.
void shapeRoundedBackground(platform::ShapeLayer& layer, const platform::View& view, double radius) {
  layer.removeFromSuperlayer();
  const Rect b = view.bounds();
  layer.setPath(cgPath(platform::Path::roundedRect(b, radius, radius)));
  layer.setFrame(b);
  layer.setPosition({b.midX(), b.midY()});
  layer.setContentsScale(controlContentsScale());
}

void layoutCentredImageLayer(platform::Layer& layer, platform::View& view, const platform::ImageRef& image) {
  layer.removeFromSuperlayer();
  layer.setFrame(view.bounds());
  // Set even when the image is null, which clears the picture of an earlier rebuild.
  layer.setContents(image);
  layer.setContentsGravity(platform::Layer::ContentsGravity::Center);
  layer.setContentsScale(controlContentsScale());
  addToViewLayer(view, layer.shared_from_this());
}

void addToViewLayer(platform::View& view, const platform::LayerRef& layer) {
  if (view.layer()) view.layer()->addSublayer(layer);
}

}  // namespace Vistel
