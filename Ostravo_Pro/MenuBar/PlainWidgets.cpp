/*
 * Draws the separator's line and the flag into one layer each, and leaves the margin as bare
 * width. layout() redraws the layer completely, taking it out of its superlayer and adding it
 * again, while update() only recolours the line but redraws the whole flag. Each serialized entry
 * is the kind alone, because these widgets carry no key.
 */
#include "Ostravo_Pro/MenuBar/PlainWidgets.h"

#include "Baselith/Foundation/String.h"
#include "Hostara/AppKit/AppKitExtensions.h"
#include "Hostara/Text/TextUtilities.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/MenuBar/ViewIdentifier.h"
#include "Ostravo_Pro/MenuBar/WidgetLook.h"

namespace Ostravo {

// ---- SeparatorView ----

SeparatorView::SeparatorView(const platform::Rect& frame) : IMenuBarWidget(frame) {}

std::string SeparatorView::viewIdentifier() const { return std::string(ViewIdentifier::separator); }

std::string SeparatorView::serialize() const { return std::string(ViewIdentifier::separator); }

// Position, thickness and path stay as the last drawLine() left them.
void SeparatorView::update() { lineLayer_->setStrokeColor(WidgetLook::textColor()); }

void SeparatorView::layout() {
  View::layout();
  drawLine();
}

void SeparatorView::drawLine() {
  setWantsLayer(true);
  lineLayer_->removeFromSuperlayer();
  const double pixel = WidgetLook::onePixel();
  // A stroke is centred on its path, hence the half pixel: in a 16-point frame with a pixel of 0.5
  // points, x is 7.75 and the line covers 7.5 to 8.
  const double x = frame().width() / 2 - pixel / 2;
  lineLayer_->setContentsScale(WidgetLook::scale());
  lineLayer_->setFillColor(std::nullopt);
  lineLayer_->setStrokeColor(WidgetLook::textColor());
  lineLayer_->setLineWidth(pixel);
  platform::Path path;
  path.moveTo({x, 1});
  path.lineTo({x, WidgetLook::thickness() - 1});
  lineLayer_->setPath(Hostara::cgPath(path));
  layer()->addSublayer(lineLayer_);
}

// ---- MarginView ----

MarginView::MarginView(const platform::Rect& frame) : IMenuBarWidget(frame) {}

std::string MarginView::viewIdentifier() const { return std::string(ViewIdentifier::margin); }

std::string MarginView::serialize() const { return std::string(ViewIdentifier::margin); }

// ---- FlagView ----

FlagView::FlagView(const platform::Rect& frame) : IMenuBarWidget(frame) {}

std::string FlagView::viewIdentifier() const { return std::string(ViewIdentifier::flag); }

std::string FlagView::serialize() const { return std::string(ViewIdentifier::flag); }

void FlagView::update() { drawFlag(); }

void FlagView::layout() {
  View::layout();
  drawFlag();
}

void FlagView::drawFlag() {
  setWantsLayer(true);
  textLayer_->removeFromSuperlayer();
  textLayer_->setFrame(bounds());
  textLayer_->setFontSize(14);
  textLayer_->setFont(platform::Font::system(14));
  textLayer_->setContentsScale(WidgetLook::scale());
  textLayer_->setAlignmentMode(platform::TextLayer::Alignment::Center);
  std::optional<std::string> code = Settings::countryCode();
  // A missing code and a stored placeholder both count as no country, so flag() is not asked for
  // either.
  bool known = code && *code != Baselith::String::placeholder();
  // The flag text of anything but two letters is the placeholder too.
  textLayer_->setString(known ? Hostara::TextUtilities::flag(*code) : Baselith::String::placeholder());
  layer()->addSublayer(textLayer_);
}

}  // namespace Ostravo
