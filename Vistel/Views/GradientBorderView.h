#pragma once
// A rounded border stroked with a vertical colour gradient (first colour at
// the bottom edge, y = 0). The border is centred on the rounded outline of
// the bounds, so half of the line width shows inside the view. One gradient
// layer for the view's life gets a new round-rect mask on every layout;
// every property change lays the view out at once.
//
// The view becomes layer-backed in awakeFromLayout; one made in code must be
// made layer-backed by its owner (setWantsLayer) or nothing shows.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

namespace Vistel {

class GradientBorderView : public platform::View {
 public:
  explicit GradientBorderView(const platform::Rect& frame = {});

  const std::vector<platform::Color>& colors() const { return colors_; }
  void setColors(std::vector<platform::Color> colors);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);

  const std::shared_ptr<platform::GradientLayer>& gradientLayer() const { return gradientLayer_; }

  void awakeFromLayout() override;
  void layout() override;
  virtual void updateBorder();

 private:
  std::shared_ptr<platform::GradientLayer> gradientLayer_;
  std::vector<platform::Color> colors_;
  double cornerRadius_ = 8;
  double lineWidth_;
};

}  // namespace Vistel
