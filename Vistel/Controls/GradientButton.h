#pragma once
// A push button whose face is a horizontal colour gradient (left to right,
// colours spread evenly) with rounded corners and a white title centred
// over it, drawn in layers. A press shrinks the button to 95 % about its
// centre until the mouse goes up (also when it is disabled, which sends no
// action). Disabled, it keeps its gradient and shows a dark grey title.
// No font: no title.

#include <string>
#include <vector>

#include "Vistel/Controls/LayerDrawnButton.h"

namespace Vistel {

class GradientButton : public LayerDrawnButton {
 public:
  explicit GradientButton(const platform::Rect& frame = {}, std::string title = {});

  const std::vector<platform::Color>& colors() const { return colors_; }
  void setColors(std::vector<platform::Color> colors);
  double cornerRadius() const { return cornerRadius_; }
  // Rounds the face at once (the view's layer clips it).
  void setCornerRadius(double radius);

  const std::shared_ptr<platform::ShapeLayer>& maskingLayer() const { return maskingLayer_; }
  const std::shared_ptr<platform::GradientLayer>& gradientLayer() const { return gradientLayer_; }
  const std::shared_ptr<platform::TextLayer>& textLayer() const { return textLayer_; }

  void updateLook() override;
  void drawBackground();
  void drawText();

 protected:
  bool pressAnimates() const override { return true; }

 private:
  std::shared_ptr<platform::ShapeLayer> maskingLayer_;
  std::shared_ptr<platform::GradientLayer> gradientLayer_;
  std::shared_ptr<platform::TextLayer> textLayer_;
  std::vector<platform::Color> colors_;
  double cornerRadius_ = 16.0;
};

}  // namespace Vistel
