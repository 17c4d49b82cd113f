#pragma once
// A text label drawn in layers: its text centred, an optional icon at its
// left edge and a rounded background (radius 6) while the pointer is over
// it or while it is on. The label counterpart of the toggle button, without
// clicks.
//
// On: the selection background of the label's appearance (read at every
// rebuild) and the text in system blue; hover: the toggle button's hover
// colour and the label colour; neither: no background. The icon is drawn
// only when both sides of iconSize are above 0. Setting the text redraws.
// No font: no text.

#include <optional>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Layer.h"

namespace Vistel {

class HoverLabel : public platform::TextField {
 public:
  explicit HoverLabel(const platform::Rect& frame = {}, std::string text = {});

  // Stored only; shows at the next rebuild.
  platform::Size iconSize() const { return iconSize_; }
  void setIconSize(platform::Size size) { iconSize_ = size; }
  platform::Color onColor() const;
  platform::Color hoverColor() const;
  bool hover() const { return hover_; }
  bool isOn() const { return isOn_; }
  void setOn(bool on);
  const platform::ImageRef& icon() const { return icon_; }
  void setIcon(platform::ImageRef icon);

  const std::shared_ptr<platform::TextLayer>& textLayer() const { return textLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& backgroundLayer() const { return backgroundLayer_; }
  const std::shared_ptr<platform::Layer>& imageLayer() const { return imageLayer_; }
  const std::optional<int>& trackingArea() const { return trackingArea_; }

  void updateLook();
  void drawBackground();
  void drawIcon();
  void drawText();

  // platform::TextField.
  void setStringValue(std::string text) override;
  void layout() override;
  void viewDidChangeEffectiveAppearance() override;
  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;
  void mouseEntered(const platform::MouseEvent& event) override;
  void mouseExited(const platform::MouseEvent& event) override;

 private:
  std::shared_ptr<platform::TextLayer> textLayer_;
  std::shared_ptr<platform::ShapeLayer> backgroundLayer_;
  std::shared_ptr<platform::Layer> imageLayer_;
  std::optional<int> trackingArea_;
  platform::Size iconSize_{0, 0};
  bool hover_ = false;
  bool isOn_ = false;
  platform::ImageRef icon_;
};

}  // namespace Vistel
