#pragma once
// A push button with an on/off look: a rounded background (radius 6) in the
// on colour while `isOn`, in the hover colour while the pointer is over it
// (or always, on request), a centred title and an optional icon at its left
// edge. The button does not switch `isOn` itself: a click runs the action
// and is then reported to a weakly held delegate, whose owner decides.
//
// Background: disabled light grey (whatever else holds); on `onColor`;
// hover or alwaysShowBackground `hoverColor`; otherwise none. Title: with
// alwaysShowBackground, hover and off, system teal (dark) or system blue
// (light); otherwise system blue when on, the label colour when off. The
// icon is drawn only when both sides of iconSize are above 0, at x = 4,
// centred vertically. The look follows the enabled flag and the appearance
// at once; `onColor` keeps the selection colour of the appearance current
// when the button was made. `ignoreClick` swallows presses entirely.

#include <memory>
#include <optional>
#include <string>

#include "Vistel/Controls/LayerDrawnButton.h"

namespace Vistel {

class ToggleButton;

class ToggleButtonDelegate {
 public:
  virtual ~ToggleButtonDelegate() = default;
  virtual void toggleButtonClicked(ToggleButton& button) = 0;
};

class ToggleButton : public LayerDrawnButton {
 public:
  explicit ToggleButton(const platform::Rect& frame = {}, std::string title = {});

  // Stored only; shows at the next rebuild.
  platform::Size iconSize() const { return iconSize_; }
  void setIconSize(platform::Size size) { iconSize_ = size; }
  std::shared_ptr<ToggleButtonDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ToggleButtonDelegate>& delegate) { delegate_ = delegate; }
  const platform::Color& onColor() const { return onColor_; }
  void setOnColor(platform::Color color);
  bool alwaysShowBackground() const { return alwaysShowBackground_; }
  void setAlwaysShowBackground(bool on);
  bool ignoreClick() const { return ignoreClick_; }
  void setIgnoreClick(bool on) { ignoreClick_ = on; }
  // Quaternary label colour at 40 % opacity in a dark appearance, opaque
  // grey 242/255 otherwise.
  platform::Color hoverColor() const;
  bool isOn() const { return isOn_; }
  // Also ends the hover look until the pointer leaves and enters again.
  void setOn(bool on);
  const platform::ImageRef& icon() const { return icon_; }
  void setIcon(platform::ImageRef icon);

  const std::shared_ptr<platform::TextLayer>& textLayer() const { return textLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& backgroundLayer() const { return backgroundLayer_; }
  const std::shared_ptr<platform::Layer>& imageLayer() const { return imageLayer_; }

  void updateLook() override;
  void drawBackground();
  void drawIcon();
  void drawText();
  void viewDidChangeEffectiveAppearance() override;

 protected:
  bool acceptsMouseDown() const override { return !ignoreClick_; }
  void mouseDownHandled() override;

 private:
  std::shared_ptr<platform::TextLayer> textLayer_;
  std::shared_ptr<platform::ShapeLayer> backgroundLayer_;
  std::shared_ptr<platform::Layer> imageLayer_;
  platform::Size iconSize_{0, 0};
  std::weak_ptr<ToggleButtonDelegate> delegate_;
  platform::Color onColor_;
  bool alwaysShowBackground_ = false;
  bool ignoreClick_ = false;
  bool isOn_ = false;
  platform::ImageRef icon_;
};

// The hover colour of toggle buttons and hover labels for a view's appearance.
platform::Color toggleHoverColor(const platform::View& view);
// The icon step they share: the layer leaves its superlayer and, with an
// icon and both sides of the size above 0, shows the icon redrawn at that
// size at x = 4, centred vertically, and is added to the view's layer.
void layoutLeadingIcon(platform::Layer& layer, platform::View& view, const platform::ImageRef& icon,
                       platform::Size size);

}  // namespace Vistel
