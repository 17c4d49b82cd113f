#pragma once
// A three-state check box drawn with two shape layers: a filled box with
// corners rounded by a fifth of its width, and a white mark over it (a
// check mark when on, a short bar across the middle half when mixed, none
// when off). It is a plain view, not a control: no title, no action. A
// click toggles it (off -> on, on and mixed -> off) and reports the state
// to a weakly held delegate; the pointing-hand cursor shows over its whole
// area, enabled or not. A new check box is mixed.
//
// Box: accent colour when on or mixed, system grey when off; a state value
// other than -1, 0, 1 keeps the previous colour and shows no mark (a click
// leaves it as it is and still reports it). Line width of the mark: a
// seventh of the width. The layers are rebuilt from the current bounds on
// every layout, on a change of state or of isEnabled, on an appearance
// change and on an accepted click. Disabled, it looks the same and ignores
// clicks (no toggle, no report).

#include <memory>

#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"
#include "platform/ui/View.h"

namespace Vistel {

class CheckBoxDelegate {
 public:
  virtual ~CheckBoxDelegate() = default;
  // The state after an accepted click.
  virtual void stateChanged(int state) = 0;
};

class CheckBox : public platform::View {
 public:
  static constexpr int mixedState = -1;
  static constexpr int offState = 0;
  static constexpr int onState = 1;

  explicit CheckBox(const platform::Rect& frame = {});

  int state() const { return state_; }
  // A different value is stored and the layers are rebuilt (without
  // implicit animations); the same value changes nothing.
  void setState(int state);
  std::shared_ptr<CheckBoxDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CheckBoxDelegate>& delegate) { delegate_ = delegate; }
  bool isEnabled() const { return isEnabled_; }
  void setEnabled(bool enabled);

  const std::shared_ptr<platform::ShapeLayer>& shapeLayer() const { return shapeLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& imageLayer() const { return imageLayer_; }

  void updateLook();
  // The marks over the current bounds (y up): a check from (w/4.16, h/2.2)
  // down to (w/2.33, h/3.5) and up to (w - w/3.8, h - h/3); a bar from
  // (w/4, h/2) to (3w/4, h/2).
  platform::Path checkMarkPath() const;
  platform::Path mixedMarkPath() const;

  // platform::View.
  void layout() override;
  void viewDidChangeEffectiveAppearance() override;
  void resetCursorRects() override;
  void mouseDown(const platform::MouseEvent& event) override;
  bool mouseDownCanMoveWindow() const override { return false; }

 private:
  std::shared_ptr<platform::ShapeLayer> shapeLayer_;
  std::shared_ptr<platform::ShapeLayer> imageLayer_;
  int state_ = mixedState;
  std::weak_ptr<CheckBoxDelegate> delegate_;
  bool isEnabled_ = true;
};

}  // namespace Vistel
