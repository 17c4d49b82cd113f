/*
 * Stores a material view's settings and paints its background as one flat fill, asking for a
 * repaint whenever a setter is called, even with the value it already has.
 */
#include "platform/ui/VisualEffectView.h"

#include "platform/ui/GraphicsContext.h"

namespace platform {

void VisualEffectView::setState(State s) {
  state_ = s;
  setNeedsDisplay();
}
void VisualEffectView::setMaterial(Material m) {
  material_ = m;
  setNeedsDisplay();
}
void VisualEffectView::setEmphasized(bool e) {
  emphasized_ = e;
  setNeedsDisplay();
}
void VisualEffectView::setBlendingMode(BlendingMode b) {
  blendingMode_ = b;
  setNeedsDisplay();
}

// Fills the whole bounds whatever the dirty rectangle; only the selection material reads the
// emphasized flag.
void VisualEffectView::draw(GraphicsContext& context, const Rect&) {
  if (material_ == Material::Selection) {
    context.fillRect(bounds(), Color::system(emphasized_ ? "selectedContentBackgroundColor"
                                                         : "unemphasizedSelectedContentBackgroundColor"));
  } else {
    context.fillRect(bounds(), Color::system("windowBackgroundColor").withAlpha(0.85));
  }
}

}  // namespace platform
