#pragma once
// A push button drawn in layers: a rounded rectangle in one colour, filled
// or only outlined, with the title centred over it. A press shrinks the
// button to 95 % about its centre until the mouse goes up (also when it is
// disabled, which sends no action). The click runs the button's action.
//
// Look: the outline is stroked on the edge of the bounds and the view clips
// to its rounded bounds, so half the line width shows (2 points of the
// initial 4). Enabled: outline `color`, fill `color` when `fill`, title
// `textColor` or else `color`. Disabled: light grey box (filled whatever
// `fill` says) with a dark grey title. No font: no title.

#include <optional>
#include <string>

#include "Vistel/Controls/LayerDrawnButton.h"

namespace Vistel {

class ColorButton : public LayerDrawnButton {
 public:
  explicit ColorButton(const platform::Rect& frame = {}, std::string title = {});

  bool fill() const { return fill_; }
  void setFill(bool fill);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  const platform::Color& color() const { return color_; }
  void setColor(platform::Color color);
  const std::optional<platform::Color>& textColor() const { return textColor_; }
  void setTextColor(std::optional<platform::Color> color);
  double cornerRadius() const { return cornerRadius_; }
  // Rounds the view's clipping at once; the background path takes the new
  // radius at the next rebuild.
  void setCornerRadius(double radius);

  const std::shared_ptr<platform::TextLayer>& textLayer() const { return textLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& backgroundLayer() const { return backgroundLayer_; }

  void updateLook() override;
  void drawBackground();
  void drawText();

 protected:
  bool pressAnimates() const override { return true; }

 private:
  std::shared_ptr<platform::TextLayer> textLayer_;
  std::shared_ptr<platform::ShapeLayer> backgroundLayer_;
  bool fill_ = false;
  double lineWidth_ = 4.0;
  platform::Color color_;
  std::optional<platform::Color> textColor_;
  double cornerRadius_ = 8.0;
};

}  // namespace Vistel
