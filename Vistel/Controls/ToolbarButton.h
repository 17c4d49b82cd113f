#pragma once
// An icon-only toolbar button: a symbol image at a point size and weight,
// tinted with a custom colour or the accent colour, over a rounded
// background (radius 6) in that colour at 22 % opacity while the pointer is
// over the enabled button or while it is selected. The title is never
// shown. A click runs the action and is then reported to a weakly held
// delegate, after every handled press (also on a disabled button).
//
// The icon is drawn from a template copy of the image, configured and
// tinted; the image the caller set is left as it is (images are shared).
// The hover look ends on writing isSelected and when the button moves into
// a window; a button disabled while hovered keeps it until then. Colours
// are resolved at each rebuild; an appearance change alone does not redraw.

#include <memory>
#include <string>

#include "Vistel/Controls/LayerDrawnButton.h"

namespace Vistel {

class ToolbarButton;

class ToolbarButtonDelegate {
 public:
  virtual ~ToolbarButtonDelegate() = default;
  virtual void toolbarButtonClicked(ToolbarButton& button) = 0;
};

class ToolbarButton : public LayerDrawnButton {
 public:
  explicit ToolbarButton(const platform::Rect& frame = {});

  std::shared_ptr<ToolbarButtonDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ToolbarButtonDelegate>& delegate) { delegate_ = delegate; }
  const platform::ImageRef& customImage() const { return customImage_; }
  void setCustomImage(platform::ImageRef image);
  const std::optional<platform::Color>& customColor() const { return customColor_; }
  void setCustomColor(std::optional<platform::Color> color);
  double pointSize() const { return pointSize_; }
  void setPointSize(double size);
  // The font-weight scale: 0 regular, negative lighter, positive bolder.
  double iconWeight() const { return iconWeight_; }
  void setIconWeight(double weight);
  bool isSelected() const { return isSelected_; }
  // Stores the flag and ends the hover look.
  void setSelected(bool selected);

  const std::shared_ptr<platform::Layer>& imageLayer() const { return imageLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& backgroundLayer() const { return backgroundLayer_; }

  void updateLook() override;
  void resetHover();
  void drawBackground();
  void drawIcon();
  void viewWillMoveToWindow(platform::Window* window) override;

 protected:
  void mouseDownHandled() override;
  // Entry and exit count only while the button is enabled.
  bool hoverFollowsPointer() const override { return isEnabled(); }

 private:
  platform::Color tint() const;

  std::shared_ptr<platform::Layer> imageLayer_;
  std::shared_ptr<platform::ShapeLayer> backgroundLayer_;
  std::weak_ptr<ToolbarButtonDelegate> delegate_;
  platform::ImageRef customImage_;
  std::optional<platform::Color> customColor_;
  double pointSize_ = 14.0;
  double iconWeight_ = 0.0;
  bool isSelected_ = false;
};

}  // namespace Vistel
