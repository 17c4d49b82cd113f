/*
 * Draws the tile through layers that redraw() assembles from the current bounds and properties.
 * The constructor, the setters for colours, border and shadow, and layout() all end there, so no
 * caller has to ask for a refresh. Interaction is separate: it is a flag read on each mouse press
 * and needs no rebuild.
 */
#include "Vistel/Views/GradientTileView.h"

#include "Vistel/Look/Constants.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/SharedValues.h"

namespace Vistel {

using platform::Color;

GradientTileView::GradientTileView(const platform::Rect& frame)
    : platform::View(frame),
      colors_{Color::rgb255(145, 106, 223).withAlpha(0.5), Color::rgb255(210, 103, 130).withAlpha(0.5)},
      borderColor_(systemColor("grayColor").withAlpha(0.4)),
      borderThickness_(Constants::onePixel()) {
  // During construction this virtual call runs this class's own redraw(), not an override in a
  // subclass.
  redraw();
}

void GradientTileView::setColors(std::vector<Color> colors) {
  colors_ = std::move(colors);
  redraw();
}
void GradientTileView::setBorderColor(const Color& color) {
  borderColor_ = color;
  redraw();
}
void GradientTileView::setBorderThickness(double thickness) {
  borderThickness_ = thickness;
  redraw();
}
void GradientTileView::setDrawShadow(bool draw) {
  drawShadow_ = draw;
  redraw();
}

void GradientTileView::layout() {
  platform::View::layout();
  redraw();
}

void GradientTileView::mouseDown(const platform::MouseEvent& event) {
  if (disableInteraction_) return;
  platform::View::mouseDown(event);
}

void GradientTileView::redraw() {
  if (layer()) {
    // Walks a copy of the list, because detaching a sublayer changes the original. Sublayers added
    // by other code are removed as well.
    for (const auto& sub : std::vector(layer()->sublayers())) sub->removeFromSuperlayer();
  }
  // Must come before the dereference below, since the view may not have a layer yet.
  setWantsLayer(true);
  auto& l = *layer();
  l.setCornerRadius(8);
  l.setMasksToBounds(true);
  l.setBorderWidth(borderThickness_);
  l.setBorderColor(borderColor_);
  const platform::Rect b = bounds();
  auto mask = allocInit<platform::ShapeLayer>();
  mask->setCornerRadius(8);
  mask->setMasksToBounds(true);
  mask->setContentsScale(mainScaleFactor());
  mask->setFrame(b);
  mask->setPath(cgPath(platform::Path::roundedRect(b, 8, 8)));
  auto fill = allocInit<platform::GradientLayer>();
  fill->setFrame(b);
  fill->setColors(colors_);
  // The points are fractions of the layer's size, so the diagonal fits every tile: at 200 x 100 it
  // runs from (0, 0) to (200, 100).
  fill->setStartPoint({0, 0});
  fill->setEndPoint({1, 1});
  fill->setContentsScale(mainScaleFactor());
  fill->setMask(mask);
  l.addSublayer(fill);
  if (drawShadow_) {
    const bool dark = isDark(*this);
    l.setShadowOpacity(dark ? 0.25 : 0.15);
    l.setShadowColor(systemColor(dark ? "blackColor" : "darkGrayColor"));
    l.setShadowOffset({0, 0});
    l.setShadowRadius(8);
  } else {
    // The view's own layer outlives the rebuild, so an earlier shadow has to be cleared
    // explicitly.
    l.setShadowOpacity(0);
    l.setShadowColor(std::nullopt);
    l.setShadowRadius(0);
  }
}

}  // namespace Vistel
