#pragma once
// The translucent rounded panel the application lays its page contents on.
// It can react to the pointer: it reports clicks, entry and exit to a weakly
// held delegate, shows a hover effect in one of three styles (a border, a
// slide 8 points to the left, or a coloured glow) and can show a selection
// border. Main thread only.
//
// The slide moves the view's layer, which is painted inside the view's own
// widget: the part moved past the view's left edge is cut off there.

#include <memory>
#include <optional>

#include "Vistel/Look/Gradients.h"
#include "platform/core/Color.h"
#include "platform/ui/View.h"

namespace Vistel {

class SimpleTileView;

// Every report has an empty default: a conformer implements what it needs.
class SimpleTileViewDelegate {
 public:
  virtual ~SimpleTileViewDelegate() = default;
  virtual void didClick(SimpleTileView& tile) { (void)tile; }
  virtual void didEnter(SimpleTileView& tile) { (void)tile; }
  virtual void didExit(SimpleTileView& tile) { (void)tile; }
};

// The style of raw value 0, 1 or 2; absent for any other value.
std::optional<HoverDisplayMode> hoverDisplayModeFromRawValue(int raw);

class SimpleTileView : public platform::View {
 public:
  explicit SimpleTileView(const platform::Rect& frame = {});

  // The pointer is inside and the rectangle hover look is on.
  bool isMouseEntered() const { return isMouseEntered_; }
  // Clicks are swallowed: they reach neither the view nor the delegate.
  bool disableInteraction() const { return disableInteraction_; }
  void setDisableInteraction(bool on) { disableInteraction_ = on; }
  std::shared_ptr<SimpleTileViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SimpleTileViewDelegate>& delegate) { delegate_ = delegate; }

  // Stored only; they show at the next look update (at the latest on layout).
  const std::optional<platform::Color>& borderColor() const { return borderColor_; }
  void setBorderColor(std::optional<platform::Color> c) { borderColor_ = std::move(c); }
  const std::optional<double>& borderWidth() const { return borderWidth_; }
  void setBorderWidth(std::optional<double> w) { borderWidth_ = w; }
  const std::optional<platform::Color>& selectionColor() const { return selectionColor_; }
  void setSelectionColor(std::optional<platform::Color> c) { selectionColor_ = std::move(c); }
  const std::optional<double>& selectionWidth() const { return selectionWidth_; }
  void setSelectionWidth(std::optional<double> w) { selectionWidth_ = w; }
  HoverDisplayMode hoverDisplayMode() const { return hoverDisplayMode_; }
  void setHoverDisplayMode(HoverDisplayMode mode) { hoverDisplayMode_ = mode; }
  bool allowHover() const { return allowHover_; }
  void setAllowHover(bool on) { allowHover_ = on; }
  // These update the look at once.
  bool enableSelection() const { return enableSelection_; }
  void setEnableSelection(bool on);
  bool isSelected() const { return isSelected_; }
  void setSelected(bool on);

  const std::optional<int>& trackingArea() const { return trackingArea_; }

  void resetHover();
  void deselect();
  void resetShift() { setShift(0); }
  void applyShift() { setShift(-8); }
  void setShift(double offset);
  void updateLook();
  // The resting shadow.
  void updateShadow();

  // platform::View.
  void layout() override;
  void mouseDown(const platform::MouseEvent& event) override;
  void mouseEntered(const platform::MouseEvent& event) override;
  void mouseExited(const platform::MouseEvent& event) override;

 private:
  void installTrackingArea();
  // Runs a shift change as a 0.2-second slide.
  void animateShift(void (SimpleTileView::*change)());

  std::optional<int> trackingArea_;
  bool isMouseEntered_ = false;
  bool disableInteraction_ = false;
  std::weak_ptr<SimpleTileViewDelegate> delegate_;
  std::optional<platform::Color> borderColor_;
  std::optional<double> borderWidth_;
  std::optional<platform::Color> selectionColor_;
  std::optional<double> selectionWidth_;
  HoverDisplayMode hoverDisplayMode_ = HoverDisplayMode::rectangle;
  bool allowHover_ = false;
  bool enableSelection_ = false;
  bool isSelected_ = false;
};

}  // namespace Vistel
