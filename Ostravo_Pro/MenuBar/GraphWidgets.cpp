/*
 * Draws one stored identifier either as an area graph or as a bar in a track, on shape layers that
 * are kept and reconfigured at each redraw. Updates, store changes, layout passes and a new id all
 * lead to the widget's drawing routine, which reads the store afresh. The bar hangs inside the
 * track's layer, so it reaches the screen through the track.
 */
#include "Ostravo_Pro/MenuBar/GraphWidgets.h"

#include <cmath>
#include <optional>

#include "Hostara/AppKit/AppKitExtensions.h"
#include "Hostara/MenuBar/MenuBar.h"
#include "Ostravo_Pro/MenuBar/ViewIdentifier.h"
#include "Ostravo_Pro/MenuBar/WidgetLook.h"

namespace Ostravo {

// ---- HistoryView ----

// Layer-backed here (a view has no layer from its superview on this platform).
HistoryView::HistoryView(const platform::Rect& frame) : IMenuBarWidget(frame) { setWantsLayer(true); }

std::string HistoryView::viewIdentifier() const { return std::string(ViewIdentifier::history); }

std::string HistoryView::serialize() const { return "2," + id_; }

void HistoryView::update() { drawGraph(); }

void HistoryView::layout() {
  View::layout();
  drawGraph();
}

void HistoryView::setId(std::string id) {
  id_ = std::move(id);
  drawGraph();
  saveLayoutThroughDelegate();
}

platform::Color HistoryView::color() const {
  return Hostara::MenuBar::isDark() ? platform::Color::rgba(1, 1, 1, 1) : WidgetLook::textColor();
}

void HistoryView::drawGraph() {
  auto store = this->store();
  if (!store) return;
  // Detached before the history is read, so returning early for an empty one leaves no old graph
  // on screen.
  shapeLayer_->removeFromSuperlayer();
  const double pixel = WidgetLook::onePixel();
  const platform::Color color = this->color();
  shapeLayer_->setContentsScale(WidgetLook::scale());
  shapeLayer_->setStrokeColor(color);
  shapeLayer_->setLineWidth(pixel);

  std::optional<WidgetLook::RateHistory> history = WidgetLook::rateHistory(store.get(), id_);
  if (!history || history->values.empty()) return;

  const double width = bounds().width();
  platform::Path path;
  if (history->maximum.doubleValue() != 0) {
    shapeLayer_->setFillColor(color.withAlpha(0.4));
    path = WidgetLook::historyPath(history->values, static_cast<double>(history->maximum.floatValue()), width,
                                   frame().height(), pixel);
  } else {
    // The layer is reused, so the fill of an earlier graph has to be cleared. A zero maximum
    // leaves nothing to scale by, and a flat line stands in: from 2 to 62 at a width of 64.
    shapeLayer_->setFillColor(std::nullopt);
    path.moveTo({2, 0});
    path.lineTo({width - 2, 0});
  }
  shapeLayer_->setPath(Hostara::cgPath(path));
  layer()->addSublayer(shapeLayer_);
}

// ---- VerticalView ----

VerticalView::VerticalView(const platform::Rect& frame) : IMenuBarWidget(frame) {}

std::string VerticalView::viewIdentifier() const { return std::string(ViewIdentifier::vertical); }

std::string VerticalView::serialize() const { return "3," + id_; }

void VerticalView::update() { draw(); }

void VerticalView::layout() {
  View::layout();
  draw();
}

void VerticalView::setId(std::string id) {
  id_ = std::move(id);
  saveLayoutThroughDelegate();
  draw();
}

platform::Color VerticalView::color() const {
  // Fractions are cut, not rounded: 0.5 gives 127.
  auto component = [](double value) { return static_cast<std::uint8_t>(static_cast<int>(value * 255) & 0xff); };
  return Hostara::rgb(component(red_), component(green_), component(blue_));
}

void VerticalView::draw() {
  // drawBorder() adds to the view's own layer, so the view must be layer-backed first.
  setWantsLayer(true);
  drawBar();
  drawBorder();
}

platform::Path VerticalView::trackPath() const {
  platform::Rect b = bounds();
  // Centred: a view 32 wide puts the 8-wide track from 12 to 20, and the radius of 4 makes its
  // ends half circles.
  platform::Rect track = platform::Rect::make(b.width() / 2 - barWidth / 2, 0, barWidth, b.height());
  return platform::Path::roundedRect(track, barWidth / 2, barWidth / 2);
}

void VerticalView::drawBar() {
  frameLayer_->removeFromSuperlayer();
  auto store = this->store();
  if (!store) return;
  std::optional<platform::Number> value = store->rawValue(id_);
  if (!value) return;
  auto identifier = WidgetLook::lookUp(store.get(), id_);
  // The cast also yields null for an identifier that was not found, so one check covers both
  // cases.
  auto* maxProvider = dynamic_cast<const Baselith::MaxValueProvider*>(identifier.get());
  if (!maxProvider) return;
  std::optional<platform::Number> maximum = maxProvider->max();
  if (!maximum) return;

  const platform::Rect b = bounds();
  const double thickness = WidgetLook::thickness();
  // A value of 30 with a maximum of 120 fills a quarter of the thickness. Dividing by zero in
  // floating point gives NaN or infinity, which the checks below turn into a drawable height.
  double height = static_cast<double>(value->floatValue()) / static_cast<double>(maximum->floatValue()) * thickness;
  // No value with no maximum draws no bar; a value over a zero maximum fills
  // the track (the mask would cut a longer bar to it anyway).
  if (std::isnan(height)) height = 0;
  if (std::isinf(height)) height = height > 0 ? b.height() : 0;

  frameLayer_->setFrame(b);
  frameLayer_->setContentsScale(WidgetLook::scale());
  frameLayer_->setFillColor(color());
  frameLayer_->setStrokeColor(std::nullopt);
  frameLayer_->setPath(
      Hostara::cgPath(platform::Path::rect(platform::Rect::make(b.width() / 2 - barWidth / 2, 0, barWidth, height))));
  auto mask = platform::ShapeLayer::make();
  mask->setFrame(b);
  mask->setPath(trackPath());
  frameLayer_->setMask(mask);
  borderLayer_->addSublayer(frameLayer_);
}

// Runs even when drawBar() returned early, so an unknown value still shows an empty track.
void VerticalView::drawBorder() {
  borderLayer_->removeFromSuperlayer();
  borderLayer_->setFrame(bounds());
  borderLayer_->setContentsScale(WidgetLook::scale());
  borderLayer_->setFillColor(WidgetLook::textColor().withAlpha(0.2));
  borderLayer_->setStrokeColor(std::nullopt);
  borderLayer_->setLineWidth(0);
  borderLayer_->setPath(trackPath());
  layer()->addSublayer(borderLayer_);
}

}  // namespace Ostravo
