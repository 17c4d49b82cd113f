#pragma once
// Hosts the content of a custom menu item: a selection-material view lies
// under the subviews and shows only while the enclosing menu item is
// highlighted.

#include "platform/ui/View.h"
#include "platform/ui/VisualEffectView.h"

namespace Hostara {

class MenuBarHostView : public platform::View {
 public:
  explicit MenuBarHostView(const platform::Rect& frame = {});

  platform::VisualEffectView* effectView() const { return effectView_; }
  void setEffectView(platform::VisualEffectView* view) { effectView_ = view; }
  bool isEmphasized() const { return isEmphasized_; }
  // Marks the view for redisplay; the effect view keeps the emphasis of set-up.
  void setEmphasized(bool emphasized);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  bool allowsVibrancy() const { return false; }

  virtual void setup();
  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;

 private:
  platform::VisualEffectView* effectView_ = nullptr;
  bool isEmphasized_ = true;
  double cornerRadius_ = 4.0;
};

}  // namespace Hostara
