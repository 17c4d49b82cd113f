#pragma once
// A shape painted with a gradient: a gradient layer covering a rectangle,
// masked by a shape layer that draws a path, put into a parent layer. Every
// change of a drawing property rebuilds both layers and puts the gradient on
// top of the parent's sublayers. Only the mask's alpha matters: its stroked
// and filled parts show the gradient.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"

namespace Vistel {

class GradientLayer {
 public:
  using LineCap = platform::ShapeLayer::LineCap;
  using LineJoin = platform::ShapeLayer::LineJoin;

  // Nothing is drawn or added yet. One colour is kept twice (a gradient needs two stops).
  GradientLayer(platform::LayerRef parentLayer, std::vector<platform::Color> colors, platform::Rect bounds);

  const std::shared_ptr<platform::ShapeLayer>& maskingLayer() const { return maskingLayer_; }
  const std::shared_ptr<platform::GradientLayer>& gradientLayer() const { return gradientLayer_; }
  const platform::LayerRef& parentLayer() const { return parentLayer_; }
  void setParentLayer(platform::LayerRef parent) { parentLayer_ = std::move(parent); }

  // Each setter stores the value, then runs update().
  const platform::Point& startPoint() const { return startPoint_; }
  void setStartPoint(platform::Point p);
  const platform::Point& endPoint() const { return endPoint_; }
  void setEndPoint(platform::Point p);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  const platform::Color& strokeColor() const { return strokeColor_; }
  void setStrokeColor(platform::Color color);
  const std::optional<platform::Color>& fillColor() const { return fillColor_; }
  void setFillColor(std::optional<platform::Color> color);
  const platform::Rect& bounds() const { return bounds_; }
  void setBounds(platform::Rect bounds);
  const std::vector<platform::Color>& colors() const { return colors_; }
  void setColors(std::vector<platform::Color> colors);
  LineCap lineCap() const { return lineCap_; }
  void setLineCap(LineCap cap);
  LineJoin lineJoin() const { return lineJoin_; }
  void setLineJoin(LineJoin join);
  const std::optional<platform::Path>& path() const { return path_; }
  void setPath(std::optional<platform::Path> path);
  double lineDashPhase() const { return lineDashPhase_; }
  void setLineDashPhase(double phase);
  const std::optional<std::vector<double>>& lineDashPattern() const { return lineDashPattern_; }
  void setLineDashPattern(std::optional<std::vector<double>> pattern);

  void update();
  void refresh() { update(); }
  void addAnimation(const platform::Animation& animation, const std::string& key);
  // Takes the gradient off its superlayer.
  void remove();

 private:
  std::shared_ptr<platform::ShapeLayer> maskingLayer_ = platform::ShapeLayer::make();
  std::shared_ptr<platform::GradientLayer> gradientLayer_ = platform::GradientLayer::make();
  platform::LayerRef parentLayer_;
  platform::Point startPoint_{0, 0.5};
  platform::Point endPoint_{1, 0.5};
  double lineWidth_ = 0;
  platform::Color strokeColor_ = platform::Color::system("blackColor");
  std::optional<platform::Color> fillColor_ = platform::Color::system("blackColor");
  platform::Rect bounds_;
  std::vector<platform::Color> colors_;
  LineCap lineCap_ = LineCap::Butt;
  LineJoin lineJoin_ = LineJoin::Bevel;
  std::optional<platform::Path> path_;
  double lineDashPhase_ = 0;
  std::optional<std::vector<double>> lineDashPattern_;
};

}  // namespace Vistel
