/*
 * Shows one translucent band between two fractions of a layer's width. draw hands just the layer
 * to drawBand, which takes the single shape layer off its host first and restyles and adds it
 * again when the span can be shown.
 */
#include "Vistel/Graphs/PercentageBarPlotter.h"

#include <algorithm>
#include <cmath>

#include "Vistel/Look/Constants.h"
#include "Vistel/Look/DrawingHelpers.h"

namespace Vistel {

PercentageBarPlotter::PercentageBarPlotter(platform::Color c)
    : color(std::move(c)), lineWidth(Constants::twoPixels()) {}

void PercentageBarPlotter::setData(Series) {
  if (auto d = state().delegate()) d->dataChanged(*this);
}

void PercentageBarPlotter::draw(const platform::LayerRef& layer, double, double, double) { drawBand(layer); }

void PercentageBarPlotter::remove() {
  barLayer_->removeFromSuperlayer();
  state().detach();
}

void PercentageBarPlotter::drawBand(const platform::LayerRef& layer) {
  if (!layer) return;
  barLayer_->removeFromSuperlayer();
  // Written as a negated >= so that a NaN span is refused too. The band is already off its host
  // here, so returning hides it: 0.2 to 0.2005 spans 0.0005, below the default 0.001.
  if (!(end - start >= minDelta) || !std::isfinite(end - start)) return;
  const double width = layer->frame().width();
  const double height = layer->bounds().height();
  // Fractions are held within one width beyond either edge, so no
  // coordinate runs off however far they reach.
  const double left = width * std::clamp(start, -1.0, 2.0);
  const double right = width * std::clamp(end, -1.0, 2.0);
  barLayer_->setContentsScale(mainScaleFactor());
  barLayer_->setPath(cgPath(platform::Path::rect(platform::Rect::make(left, lineWidth / 2, right - left, height))));
  barLayer_->setLineWidth(lineWidth);
  barLayer_->setStrokeColor(color);
  barLayer_->setFillColor(color.withAlpha(fillAlpha));
  layer->addSublayer(barLayer_);
}

}  // namespace Vistel
