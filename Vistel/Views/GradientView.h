#pragma once
// A view filled with a left-to-right colour gradient, its corners rounded
// by its layer (which masks to its bounds). The colours come from a colour
// theme or are given directly.

#include <vector>

#include "Vistel/Look/Gradients.h"
#include "platform/ui/View.h"

namespace Vistel {

class GradientView : public platform::View {
 public:
  explicit GradientView(const platform::Rect& frame = {});

  double cornerRadius() const { return cornerRadius_; }
  // Rounds the layer's corners at once.
  void setCornerRadius(double radius);
  ColorTheme colorTheme() const { return colorTheme_; }
  // Applies the theme (also when it does not change).
  void setColorTheme(ColorTheme theme);
  const std::vector<platform::Color>& colors() const { return colors_; }
  void setColors(std::vector<platform::Color> colors);
  // Kept for callers and redrawn on change; the gradient always runs from
  // the left edge to the right.
  platform::Point startPoint() const { return startPoint_; }
  void setStartPoint(platform::Point point);
  platform::Point endPoint() const { return endPoint_; }
  void setEndPoint(platform::Point point);

  // The theme's colours become the view's; the layer masks to its rounded bounds.
  void applyColorTheme();

  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;

 private:
  double cornerRadius_ = 8;
  ColorTheme colorTheme_ = ColorTheme::custom;
  std::vector<platform::Color> colors_;
  platform::Point startPoint_{0, 0.5};
  platform::Point endPoint_{1, 0.5};
};

}  // namespace Vistel
