/*
 * Holds the drawing properties of a gradient-filled shape and copies them all into a gradient
 * layer and its mask. The generated setters store a value and call update, which detaches the
 * gradient, reconfigures both layers and attaches it again. The same two layer objects are reused
 * throughout, so references to them stay valid.
 */
#include "Vistel/Graphs/GradientLayer.h"

#include "Vistel/Look/DrawingHelpers.h"

namespace Vistel {

GradientLayer::GradientLayer(platform::LayerRef parentLayer, std::vector<platform::Color> colors, platform::Rect bounds)
    : parentLayer_(std::move(parentLayer)), bounds_(bounds), colors_(std::move(colors)) {
  if (colors_.size() == 1) colors_.push_back(colors_.front());
}

// Setting five properties runs five full updates. The parent's setter is not generated here, so a
// new parent takes effect at the next update.
#define VISTEL_GRADIENT_SETTER(Type, name, member) \
  void GradientLayer::name(Type value) {           \
    member = std::move(value);                     \
    update();                                      \
  }

VISTEL_GRADIENT_SETTER(platform::Point, setStartPoint, startPoint_)
VISTEL_GRADIENT_SETTER(platform::Point, setEndPoint, endPoint_)
VISTEL_GRADIENT_SETTER(double, setLineWidth, lineWidth_)
VISTEL_GRADIENT_SETTER(platform::Color, setStrokeColor, strokeColor_)
VISTEL_GRADIENT_SETTER(std::optional<platform::Color>, setFillColor, fillColor_)
VISTEL_GRADIENT_SETTER(platform::Rect, setBounds, bounds_)
VISTEL_GRADIENT_SETTER(std::vector<platform::Color>, setColors, colors_)
VISTEL_GRADIENT_SETTER(LineCap, setLineCap, lineCap_)
VISTEL_GRADIENT_SETTER(LineJoin, setLineJoin, lineJoin_)
VISTEL_GRADIENT_SETTER(std::optional<platform::Path>, setPath, path_)
VISTEL_GRADIENT_SETTER(double, setLineDashPhase, lineDashPhase_)
VISTEL_GRADIENT_SETTER(std::optional<std::vector<double>>, setLineDashPattern, lineDashPattern_)

#undef VISTEL_GRADIENT_SETTER

void GradientLayer::update() {
  // Detaching first lets the addSublayer at the end append the gradient above its siblings;
  // without a parent it stays detached.
  gradientLayer_->removeFromSuperlayer();
  const platform::Point middle{bounds_.midX(), bounds_.midY()};
  const double scale = mainScaleFactor();

  auto& mask = *maskingLayer_;
  mask.setFrame(bounds_);
  // Without a path the mask is empty, so no part of the gradient shows.
  mask.setPath(path_ ? cgPath(*path_) : platform::Path());
  mask.setFillColor(fillColor_);
  mask.setStrokeColor(strokeColor_);
  mask.setPosition(middle);
  mask.setContentsScale(scale);
  mask.setLineWidth(lineWidth_);
  mask.setLineCap(lineCap_);
  mask.setLineDashPhase(lineDashPhase_);
  // An empty pattern means a solid line.
  mask.setLineDashPattern(lineDashPattern_.value_or(std::vector<double>{}));
  mask.setLineJoin(lineJoin_);

  auto& gradient = *gradientLayer_;
  gradient.setFrame(bounds_);
  gradient.setColors(colors_);
  gradient.setStartPoint(startPoint_);
  gradient.setEndPoint(endPoint_);
  gradient.setMask(maskingLayer_);
  gradient.setContentsScale(scale);
  gradient.setPosition(middle);

  if (parentLayer_) parentLayer_->addSublayer(gradientLayer_);
}

// Animating the mask moves the shape while the gradient behind it stands still.
void GradientLayer::addAnimation(const platform::Animation& animation, const std::string& key) {
  maskingLayer_->addAnimation(animation, key);
}

// The properties and the parent are kept, so a later update, including one from a setter, puts the
// gradient back.
void GradientLayer::remove() { gradientLayer_->removeFromSuperlayer(); }

}  // namespace Vistel
