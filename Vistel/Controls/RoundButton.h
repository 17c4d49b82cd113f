#pragma once
// A filled push button: a solid background in one colour with corners
// rounded by 4 points, the title in white centred over it and an optional
// image (its own size, centred) above the title, drawn in layers. An enabled
// button shrinks to 95 % about its centre while pressed; a disabled one
// ignores the mouse entirely (no effect, no action) and looks the same.
// No font: no title.

#include <string>

#include "Vistel/Controls/LayerDrawnButton.h"

namespace Vistel {

class RoundButton : public LayerDrawnButton {
 public:
  explicit RoundButton(const platform::Rect& frame = {}, std::string title = {});

  const platform::Color& color() const { return color_; }
  void setColor(platform::Color color);
  const platform::ImageRef& customImage() const { return customImage_; }
  void setCustomImage(platform::ImageRef image);

  const std::shared_ptr<platform::TextLayer>& textLayer() const { return textLayer_; }
  const std::shared_ptr<platform::Layer>& imageLayer() const { return imageLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& backgroundLayer() const { return backgroundLayer_; }

  void updateLook() override;
  void drawImage();
  void drawBackground();
  void drawText();

 protected:
  bool acceptsMouseDown() const override { return isEnabled(); }
  bool pressAnimates() const override { return true; }

 private:
  std::shared_ptr<platform::TextLayer> textLayer_;
  std::shared_ptr<platform::Layer> imageLayer_;
  std::shared_ptr<platform::ShapeLayer> backgroundLayer_;
  platform::Color color_;
  platform::ImageRef customImage_;
};

}  // namespace Vistel
