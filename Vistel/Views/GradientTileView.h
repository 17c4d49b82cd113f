#pragma once
// A rounded tile (radius 8) filled with a diagonal colour gradient from the
// bottom-left corner to the top-right, with a hairline border and an
// optional soft shadow. No hover or selection; with disableInteraction set
// it swallows clicks. Every property change and every layout rebuilds the
// layer tree from empty (one gradient layer, masked by a rounded shape), so
// the shadow follows the appearance at the next rebuild. The delegate is
// kept for the tile's owner; the tile reports nothing to it.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/View.h"

namespace Vistel {

class GradientTileViewDelegate {
 public:
  virtual ~GradientTileViewDelegate() = default;
};

class GradientTileView : public platform::View {
 public:
  explicit GradientTileView(const platform::Rect& frame = {});

  bool disableInteraction() const { return disableInteraction_; }
  void setDisableInteraction(bool disable) { disableInteraction_ = disable; }
  const std::vector<platform::Color>& colors() const { return colors_; }
  void setColors(std::vector<platform::Color> colors);
  const platform::Color& borderColor() const { return borderColor_; }
  void setBorderColor(const platform::Color& color);
  double borderThickness() const { return borderThickness_; }
  void setBorderThickness(double thickness);
  bool drawShadow() const { return drawShadow_; }
  void setDrawShadow(bool draw);
  std::shared_ptr<GradientTileViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<GradientTileViewDelegate>& delegate) { delegate_ = delegate; }

  virtual void redraw();
  void layout() override;
  void mouseDown(const platform::MouseEvent& event) override;

 private:
  bool disableInteraction_ = false;
  std::vector<platform::Color> colors_;
  platform::Color borderColor_;
  double borderThickness_;
  bool drawShadow_ = false;
  std::weak_ptr<GradientTileViewDelegate> delegate_;
};

}  // namespace Vistel
