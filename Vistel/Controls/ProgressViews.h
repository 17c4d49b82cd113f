#pragma once
// Bar-shaped displays of a progress value, drawn in shape layers.
//
// ProgressView, HorizontalProgressView and VerticalProgressView share one
// scheme: a track layer (the bounds' rectangle stroked as wide as the bar is
// high) under a fill layer (a straight line stroked as wide as the bar is
// high, cut by strokeEnd = value). The view's layer clips both to its corner
// radius. Setting any property stores it (no clamping: 1.5 reads back as
// 1.5) and lays the view out at once; layout redraws everything inside a
// transaction without actions. The drawn fraction is the value limited to
// 0...1, with NaN drawn as 0 (the bars never show a full bar for NaN or a
// negative value).
//
//                      corner radius        track colour                fill colour
//   ProgressView       h/2 or 0             color at alpha `alpha`      color
//   Horizontal...      cornerRadius (4)     color at 0.22, or the       color, or the
//                                           quaternary label colour     accent colour
//   Vertical...        cornerRadius (4)     quaternary label colour     accent colour
//
// The vertical bar fills from the bottom edge up along the centre line.
//
// GradientProgressView is a capsule whose left-to-right gradient is
// revealed by a round-capped mask line. Its value is clamped to 0...1 (NaN
// is 0) and applied at once to the mask's strokeEnd, without layout and
// without animation; layout keeps strokeEnd. Layout lays the mask line from
// (h/2, h/2) to (w - h/2, h/2) and sets the track and mask line widths to
// the current height, so the round caps meet the capsule's ends at any
// height. An appearance change lays the view out again.
//
// Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace Vistel {

// The fraction a bar draws for a value: within 0...1, NaN as 0.
double drawnFraction(double value);

class ProgressView : public platform::View {
 public:
  explicit ProgressView(const platform::Rect& frame = {});

  const platform::Color& color() const { return color_; }
  void setColor(const platform::Color& color);
  bool roundCorners() const { return roundCorners_; }
  void setRoundCorners(bool round);
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  double value() const { return value_; }
  void setValue(double value);

  const std::shared_ptr<platform::ShapeLayer>& bgLayer() const { return bgLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& progressLayer() const { return progressLayer_; }

  void layout() override;
  virtual void setupLayers();
  virtual void updateLayers();

 private:
  std::shared_ptr<platform::ShapeLayer> bgLayer_;
  std::shared_ptr<platform::ShapeLayer> progressLayer_;
  platform::Color color_;
  bool roundCorners_ = true;
  double alpha_ = 0.2;
  double value_ = 0;
};

// What the horizontal and vertical bars share: value, a fixed corner
// radius (4) and the two layers; each setter lays the view out at once.
class RadiusProgressBar : public platform::View {
 public:
  double value() const { return value_; }
  void setValue(double value);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);

  const std::shared_ptr<platform::ShapeLayer>& bgLayer() const { return bgLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& progressLayer() const { return progressLayer_; }

  void layout() override;
  virtual void setupLayers();
  virtual void updateLayers() = 0;

 protected:
  explicit RadiusProgressBar(const platform::Rect& frame);

 private:
  std::shared_ptr<platform::ShapeLayer> bgLayer_;
  std::shared_ptr<platform::ShapeLayer> progressLayer_;
  double value_ = 0;
  double cornerRadius_ = 4;
};

class HorizontalProgressView : public RadiusProgressBar {
 public:
  explicit HorizontalProgressView(const platform::Rect& frame = {});

  const std::optional<platform::Color>& color() const { return color_; }
  void setColor(std::optional<platform::Color> color);

  void updateLayers() override;

 private:
  std::optional<platform::Color> color_;
};

class VerticalProgressView : public RadiusProgressBar {
 public:
  explicit VerticalProgressView(const platform::Rect& frame = {});

  void updateLayers() override;
};

class GradientProgressView : public platform::View {
 public:
  explicit GradientProgressView(const platform::Rect& frame = {});

  double value() const { return mValue_; }
  // Clamped to 0...1 (NaN: 0) and shown at once, without layout or animation.
  void setValue(double value);
  const std::vector<platform::Color>& colors() const { return colors_; }
  void setColors(std::vector<platform::Color> colors);

  const std::shared_ptr<platform::ShapeLayer>& bgLayer() const { return bgLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& progressLayer() const { return progressLayer_; }
  const std::shared_ptr<platform::GradientLayer>& gradientLayer() const { return gradientLayer_; }

  void layout() override;
  void viewDidChangeEffectiveAppearance() override;
  virtual void setupLayers();

 private:
  std::shared_ptr<platform::ShapeLayer> bgLayer_;
  std::shared_ptr<platform::ShapeLayer> progressLayer_;
  std::shared_ptr<platform::GradientLayer> gradientLayer_;
  double mValue_ = 0;
  std::vector<platform::Color> colors_;
};

}  // namespace Vistel
