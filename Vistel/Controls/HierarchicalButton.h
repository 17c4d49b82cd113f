#pragma once
// A push button in the hierarchical style: its colour at 22 % opacity as
// the background, rounded by 4 points (or into a capsule), and either the
// title or, without a title, the image in the full colour on top. Padding
// widens and heightens its natural size. An enabled button shrinks to 95 %
// about its centre while pressed; a disabled one ignores the mouse entirely
// (no effect, no action) but looks the same.
//
// The image is drawn from a template copy of it tinted in the colour and
// redrawn at 16 x 16 points, stretched over the bounds; the image the
// caller set is left as it is (images are shared).

#include <string>

#include "Vistel/Controls/LayerDrawnButton.h"

namespace Vistel {

class HierarchicalButton : public LayerDrawnButton {
 public:
  explicit HierarchicalButton(const platform::Rect& frame = {}, std::string title = {});

  // Setting a padding or isRound lays the button out at once; the natural
  // size shows the new padding when the superview's layout next asks for it.
  double horizontalPadding() const { return horizontalPadding_; }
  void setHorizontalPadding(double padding);
  double verticalPadding() const { return verticalPadding_; }
  void setVerticalPadding(double padding);
  bool isRound() const { return isRound_; }
  void setRound(bool round);
  const platform::Color& color() const { return color_; }
  void setColor(platform::Color color);

  const std::shared_ptr<platform::TextLayer>& textLayer() const { return textLayer_; }
  const std::shared_ptr<platform::Layer>& imageLayer() const { return imageLayer_; }

  // The base button's natural size plus each padding once.
  platform::Size intrinsicContentSize() const override;
  void refresh() { updateLook(); }
  void updateLook() override;
  void drawImage(const platform::ImageRef& image);
  void drawText();

 protected:
  bool acceptsMouseDown() const override { return isEnabled(); }
  bool pressAnimates() const override { return true; }

 private:
  std::shared_ptr<platform::TextLayer> textLayer_;
  std::shared_ptr<platform::Layer> imageLayer_;
  double horizontalPadding_ = 0.0;
  double verticalPadding_ = 0.0;
  bool isRound_ = false;
  platform::Color color_;
};

}  // namespace Vistel
