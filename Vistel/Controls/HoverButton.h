#pragma once
// A flat button: title and optional image on a transparent face that shows
// a soft grey rounded background (radius 6) while the pointer is over it,
// or always on request. Disabled, it shows a light grey background whatever
// the pointer does. Besides the action, a weakly held delegate hears of
// every handled press when the mouse goes up, inside the button or not,
// enabled or not. No press effect.
//
// Background grey: 242/255 in a light appearance, 41/255 in a dark one,
// read from the button's appearance at each rebuild. The image keeps its
// own size, centred over the title and clipped by the bounds.

#include <memory>
#include <optional>
#include <string>

#include "Vistel/Controls/LayerDrawnButton.h"

namespace Vistel {

class HoverButton;

class HoverButtonDelegate {
 public:
  virtual ~HoverButtonDelegate() = default;
  virtual void hoverButtonClicked(HoverButton& button) = 0;
};

class HoverButton : public LayerDrawnButton {
 public:
  explicit HoverButton(const platform::Rect& frame = {}, std::string title = {});

  std::shared_ptr<HoverButtonDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<HoverButtonDelegate>& delegate) { delegate_ = delegate; }
  const platform::Color& textColor() const { return textColor_; }
  void setTextColor(platform::Color color);
  bool alwaysShowBackground() const { return alwaysShowBackground_; }
  void setAlwaysShowBackground(bool on);
  const platform::ImageRef& customImage() const { return customImage_; }
  void setCustomImage(platform::ImageRef image);

  const std::shared_ptr<platform::TextLayer>& textLayer() const { return textLayer_; }
  const std::shared_ptr<platform::Layer>& imageLayer() const { return imageLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& backgroundLayer() const { return backgroundLayer_; }

  void updateLook() override;
  void drawBackground();
  void drawText();
  void drawImage();

 protected:
  void mouseDownHandled() override;

 private:
  std::shared_ptr<platform::TextLayer> textLayer_;
  std::shared_ptr<platform::Layer> imageLayer_;
  std::shared_ptr<platform::ShapeLayer> backgroundLayer_;
  std::weak_ptr<HoverButtonDelegate> delegate_;
  platform::Color textColor_;
  bool alwaysShowBackground_ = false;
  platform::ImageRef customImage_;
};

}  // namespace Vistel
