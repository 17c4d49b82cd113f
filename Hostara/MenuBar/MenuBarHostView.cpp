/*
 * Keeps an effect view behind a menu item's content and lets draw() show or hide it. The
 * constructor runs setup(), which builds, styles and pins that view. Each later draw asks the
 * enclosing menu item for its highlight, so a change shows at the next draw.
 */
#include "Hostara/MenuBar/MenuBarHostView.h"

#include "platform/ui/Menu.h"

namespace Hostara {

MenuBarHostView::MenuBarHostView(const platform::Rect& frame) : View(frame) { setup(); }

void MenuBarHostView::setup() {
  auto* effect = new platform::VisualEffectView();
  effect->setState(platform::VisualEffectView::State::Active);
  effect->setMaterial(platform::VisualEffectView::Material::Selection);
  effect->setEmphasized(isEmphasized_);
  effect->setBlendingMode(platform::VisualEffectView::BlendingMode::BehindWindow);
  effect->setWantsLayer(true);
  effect->layer()->setMasksToBounds(true);
  effect->layer()->setCornerRadius(3.0);
  addSubview(effect, Ordering::Below, nullptr);
  effectView_ = effect;
  // Pinning needs a superview, so it comes after addSubview().
  platform::pinEdgesToSuperview(*effect);
}

void MenuBarHostView::setEmphasized(bool emphasized) {
  isEmphasized_ = emphasized;
  setNeedsDisplay();
}

void MenuBarHostView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  if (effectView_ && effectView_->layer()) effectView_->layer()->setCornerRadius(radius);
}

void MenuBarHostView::draw(platform::GraphicsContext&, const platform::Rect&) {
  if (!effectView_) return;
  platform::MenuItem* item = enclosingMenuItem();
  // Without an enclosing menu item the effect view is hidden too.
  bool hidden = !item || !item->isHighlighted();
  if (effectView_->isHiddenView() != hidden) effectView_->setHiddenView(hidden);
}

}  // namespace Hostara
