/*
 * Shows the gradient only where a stroked outline lets it through, by using that outline as the
 * mask of a gradient layer. The setters store their value and call layout(), which ends in
 * updateBorder(); there the mask is rebuilt from the current bounds, radius and width.
 */
#include "Vistel/Views/GradientBorderView.h"

#include "Vistel/Look/Constants.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/Gradients.h"
#include "Vistel/Look/SharedValues.h"

namespace Vistel {

GradientBorderView::GradientBorderView(const platform::Rect& frame)
    : platform::View(frame),
      gradientLayer_(allocInit<platform::GradientLayer>()),
      colors_(onceRetain(&Gradients::tealBlue)),
      lineWidth_(Constants::fourPixels()) {}

void GradientBorderView::setColors(std::vector<platform::Color> colors) {
  colors_ = std::move(colors);
  layout();
}
void GradientBorderView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  layout();
}
void GradientBorderView::setLineWidth(double width) {
  lineWidth_ = width;
  layout();
}

void GradientBorderView::awakeFromLayout() {
  platform::View::awakeFromLayout();
  setWantsLayer(true);
}

void GradientBorderView::layout() {
  platform::View::layout();
  updateBorder();
}

void GradientBorderView::updateBorder() {
  // Until the view is layer-backed there is no layer to round or to attach to, yet the gradient
  // layer is still configured.
  if (layer()) {
    layer()->setCornerRadius(cornerRadius_);
    layer()->setMasksToBounds(true);
  }
  gradientLayer_->removeFromSuperlayer();
  auto mask = allocInit<platform::ShapeLayer>();
  mask->setContentsScale(mainScaleFactor());
  mask->setFrame(bounds());
  mask->setLineWidth(lineWidth_);
  mask->setStrokeColor(systemColor("blackColor"));
  // Without a fill the inside of the mask stays transparent, so the gradient shows along the
  // stroke and not across the whole view.
  mask->setFillColor(std::nullopt);
  mask->setPath(cgPath(platform::Path::roundedRect(bounds(), cornerRadius_, cornerRadius_)));
  gradientLayer_->setContentsScale(mainScaleFactor());
  gradientLayer_->setColors(colors_);
  gradientLayer_->setFrame(bounds());
  gradientLayer_->setMask(mask);
  if (layer()) layer()->addSublayer(gradientLayer_);
}

}  // namespace Vistel
