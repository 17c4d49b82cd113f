/*
 * Shows one or two data-store keys as text with an icon, or, on a line of the double widget, as a
 * small rate graph. Set-up and update are separate: set-up prepares the layers for the current
 * identifier and ends with update(), which brings in the store's current values. Set-up therefore
 * runs on construction, on a new identifier and when the store changes, while update() alone
 * serves new values. Identifier setters also save the layout through the delegate.
 */
#include "Ostravo_Pro/MenuBar/TextWidgets.h"

#include <optional>

#include "Ostravo_Pro/Core/Identifiers.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/MenuBar/ViewIdentifier.h"
#include "Ostravo_Pro/MenuBar/WidgetLook.h"

namespace Ostravo {
namespace {

// One width shared by the whole process, empty until first asked for.
std::optional<double>& keptTextWidth() {
  static std::optional<double> width;
  return width;
}

// With a default width of 76 the text is 76 - 16 = 60 points wide and ends at 74, two points
// before the frame's edge.
constexpr double kTextLeft = 14;
constexpr const char* kConnections = "CONNECTIONS";

}  // namespace

// The font setting is read only when no width is kept, so switching to or from bold has no effect
// here until resetDefaultTextWidgetWidth() is called.
double defaultTextWidgetWidth() {
  auto& width = keptTextWidth();
  if (!width) width = Settings::boldFont() ? 76.0 : 74.0;
  return *width;
}

void resetDefaultTextWidgetWidth() { keptTextWidth().reset(); }

// ---- SingleLineView ----

SingleLineView::SingleLineView(const platform::Rect& frame) : IMenuBarWidget(frame) { setUp(); }

std::string SingleLineView::viewIdentifier() const { return std::string(ViewIdentifier::singleLine); }

// The leading "0" must equal ViewIdentifier::singleLine, or the saved entry would be read back as
// another kind or skipped.
std::string SingleLineView::serialize() const { return "0," + id_; }

// id_ is stored first because both the layers and the delegate's save, through serialize(), read
// it.
void SingleLineView::setId(std::string id) {
  id_ = std::move(id);
  setUp();
  saveLayoutThroughDelegate();
}

void SingleLineView::storeChanged() { setUp(); }

namespace {

// The line's text with the number behind it, as the store holds it now.
IMenuBarWidget::ShownText shown(const Baselith::IDataStore* store, const std::string& key, std::string text) {
  // The number is read from the store now, while the text comes from the layer as last drawn, so
  // the two can differ until the next update(). A key that is not found leaves the parts without a
  // number.
  auto identifier = WidgetLook::lookUp(store, key);
  DisplayText::Parts parts;
  if (identifier) parts = DisplayText::partsOf(*identifier);
  // Copies the text, so it has to come before the move in the return.
  parts.text = parts.value ? std::string() : text;
  return {key, std::move(text), std::move(parts)};
}

}  // namespace

std::vector<IMenuBarWidget::ShownText> SingleLineView::shownTexts() const {
  return {shown(store().get(), id_, textLayer_->string())};
}

void SingleLineView::setUp() {
  // Comes first because layer() is dereferenced on the next line.
  setWantsLayer(true);
  platform::Layer& host = *layer();
  const double thickness = WidgetLook::thickness();
  WidgetLook::setUpTextLayer(*textLayer_, platform::Rect::make(kTextLeft, 0, defaultWidth() - 16, thickness), host);
  auto store = this->store();
  auto identifier = WidgetLook::lookUp(store.get(), id_);
  WidgetLook::setUpIconLayer(*imageLayer_, *textLayer_, identifier.get(), host);
  update();
}

void SingleLineView::update() {
  auto store = this->store();
  auto identifier = WidgetLook::lookUp(store.get(), id_);
  WidgetLook::updateLine(*textLayer_, *imageLayer_, identifier.get());
}

// ---- DoubleLineView ----

DoubleLineView::DoubleLineView(const platform::Rect& frame) : IMenuBarWidget(frame) { setupLayers(); }

std::string DoubleLineView::viewIdentifier() const { return std::string(ViewIdentifier::doubleLine); }

std::string DoubleLineView::serialize() const { return "1," + upperIdentifier_ + "," + lowerIdentifier_; }

bool DoubleLineView::isGraphIdentifier(const std::string& key) {
  return key == Identifiers::uploadGraphKey || key == Identifiers::downloadGraphKey;
}

// Each setter saves by itself, so changing both lines of a widget in the row writes the layout
// twice, the first time with the new upper and the old lower key.
void DoubleLineView::setUpperIdentifier(std::string identifier) {
  upperIdentifier_ = std::move(identifier);
  saveLayoutThroughDelegate();
  setupLayers();
}

void DoubleLineView::setLowerIdentifier(std::string identifier) {
  lowerIdentifier_ = std::move(identifier);
  saveLayoutThroughDelegate();
  setupLayers();
}

void DoubleLineView::storeChanged() { setupLayers(); }

// A line drawn as a graph has no text and is left out, so the result holds two, one or no entries.
std::vector<IMenuBarWidget::ShownText> DoubleLineView::shownTexts() const {
  std::vector<ShownText> out;
  auto store = this->store();
  if (!isGraphIdentifier(upperIdentifier_)) out.push_back(shown(store.get(), upperIdentifier_, upper_.text->string()));
  if (!isGraphIdentifier(lowerIdentifier_)) out.push_back(shown(store.get(), lowerIdentifier_, lower_.text->string()));
  return out;
}

void DoubleLineView::setupLayers() {
  setWantsLayer(true);
  // All layers of both lines are removed, since a line may have changed between text and graph and
  // the layers of its former form would stay visible.
  for (Line* line : {&upper_, &lower_}) {
    line->image->removeFromSuperlayer();
    line->text->removeFromSuperlayer();
    line->graphStroke->removeFromSuperlayer();
    line->graphFill->removeFromSuperlayer();
  }
  setUpLine(upper_, upperIdentifier_, true);
  setUpLine(lower_, lowerIdentifier_, false);
  update();
}

void DoubleLineView::setUpLine(Line& line, const std::string& key, bool isUpper) {
  // Only colours and line widths are set here; the paths depend on the data, so drawGraph() sets
  // them and adds the layers.
  if (isGraphIdentifier(key)) {
    platform::Color color = WidgetLook::graphColor(key);
    line.graphStroke->setContentsScale(WidgetLook::scale());
    line.graphStroke->setLineWidth(WidgetLook::onePixel());
    line.graphStroke->setStrokeColor(color);
    line.graphStroke->setFillColor(std::nullopt);
    line.graphFill->setContentsScale(WidgetLook::scale());
    line.graphFill->setLineWidth(0);
    line.graphFill->setStrokeColor(std::nullopt);
    line.graphFill->setFillColor(color.withAlpha(0.4));
    return;
  }
  const double half = WidgetLook::thickness() / 2;
  const bool connections = upperIdentifier_ == kConnections && lowerIdentifier_ == kConnections;
  // 34 is the 50-point frame from makeDoubleLine() less the same 16 points as in the default case.
  const double width = connections ? 34 : defaultWidth() - 16;
  platform::Layer& host = *layer();
  WidgetLook::setUpTextLayer(*line.text, platform::Rect::make(kTextLeft, isUpper ? half : 0, width, half), host);
  auto store = this->store();
  auto identifier = WidgetLook::lookUp(store.get(), key);
  WidgetLook::setUpIconLayer(*line.image, *line.text, identifier.get(), host);
}

void DoubleLineView::update() {
  updateLine(upper_, upperIdentifier_, true);
  updateLine(lower_, lowerIdentifier_, false);
}

void DoubleLineView::updateLine(Line& line, const std::string& key, bool isUpper) {
  if (isGraphIdentifier(key)) {
    drawGraph(line, key, isUpper);
    return;
  }
  auto store = this->store();
  auto identifier = WidgetLook::lookUp(store.get(), key);
  WidgetLook::updateLine(*line.text, *line.image, identifier.get());
}

// Without a history the previous graph stays as it is, whereas a history with no values takes it
// away.
void DoubleLineView::drawGraph(Line& line, const std::string& key, bool isUpper) {
  auto store = this->store();
  std::optional<WidgetLook::RateHistory> history = WidgetLook::rateHistory(store.get(), key);
  if (!history) return;
  line.graphStroke->removeFromSuperlayer();
  line.graphFill->removeFromSuperlayer();
  if (history->values.empty()) return;
  const double m = static_cast<double>(history->maximum.floatValue());
  const double pixel = WidgetLook::onePixel();
  const double thickness = WidgetLook::thickness();
  // The baseline is the middle of the bar for the upper graph and one pixel above the bottom for
  // the lower: 11 and 0.5 for a thickness of 22 and a pixel of 0.5.
  const double base = isUpper ? thickness / 2 : pixel;
  const double width = bounds().width();
  line.graphStroke->setPath(WidgetLook::miniGraphPath(history->values, m, base, width, thickness, pixel, false));
  line.graphFill->setPath(WidgetLook::miniGraphPath(history->values, m, base, width, thickness, pixel, true));
  // The fill is added first so that the stroke lies on top of it.
  layer()->addSublayer(line.graphFill);
  layer()->addSublayer(line.graphStroke);
}

}  // namespace Ostravo
