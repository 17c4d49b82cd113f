/*
 * Paints the gradient in draw(), while the layer only clips it to the rounded corners. Changes to
 * colours or points therefore request a redraw, and a new radius goes straight to the layer.
 */
#include "Vistel/Views/GradientView.h"

#include "platform/ui/GraphicsContext.h"

namespace Vistel {

// The initial colours come from this gradient and not from colorTheme_, which starts as custom and
// is not applied here.
GradientView::GradientView(const platform::Rect& frame) : View(frame), colors_(Gradients::orangeYellow().mColors) {
  setWantsLayer(true);
  layer()->setMasksToBounds(true);
  layer()->setCornerRadius(cornerRadius_);
}

void GradientView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  if (layer()) layer()->setCornerRadius(radius);
}

void GradientView::setColorTheme(ColorTheme theme) {
  colorTheme_ = theme;
  applyColorTheme();
}

void GradientView::setColors(std::vector<platform::Color> colors) {
  colors_ = std::move(colors);
  setNeedsDisplay();
}

void GradientView::setStartPoint(platform::Point point) {
  startPoint_ = point;
  setNeedsDisplay();
}

void GradientView::setEndPoint(platform::Point point) {
  endPoint_ = point;
  setNeedsDisplay();
}

void GradientView::applyColorTheme() {
  // Replaces any colours set directly before, and requests the redraw.
  setColors(gradientOf(colorTheme_).mColors);
  setWantsLayer(true);
  layer()->setMasksToBounds(true);
  layer()->setCornerRadius(cornerRadius_);
}

void GradientView::draw(platform::GraphicsContext& context, const platform::Rect&) {
  // A gradient needs two colours; with none or one the view draws nothing.
  if (colors_.size() < 2) return;
  context.fillLinearGradient(platform::Path::rect(bounds()), colors_, 0);
}

}  // namespace Vistel
