#pragma once
// A view that paints a translucent material behind its content. The
// selection material paints the selection colour (emphasized or not); the
// others paint the window background, slightly translucent.

#include "platform/ui/View.h"

namespace platform {

class VisualEffectView : public View {
 public:
  enum class State { FollowsWindowActiveState = 0, Active = 1, Inactive = 2 };
  enum class Material { AppearanceBased = 0, Titlebar = 3, Selection = 4, Menu = 5, Popover = 6, Sidebar = 7 };
  enum class BlendingMode { BehindWindow = 0, WithinWindow = 1 };

  using View::View;

  State state() const { return state_; }
  void setState(State s);
  Material material() const { return material_; }
  void setMaterial(Material m);
  bool isEmphasized() const { return emphasized_; }
  void setEmphasized(bool e);
  BlendingMode blendingMode() const { return blendingMode_; }
  void setBlendingMode(BlendingMode b);

  void draw(GraphicsContext& context, const Rect& dirty) override;

 private:
  State state_ = State::FollowsWindowActiveState;
  Material material_ = Material::AppearanceBased;
  bool emphasized_ = false;
  BlendingMode blendingMode_ = BlendingMode::BehindWindow;
};

}  // namespace platform
