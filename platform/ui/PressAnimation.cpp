/*
 * Sets a layer's final transform at once and covers the jump with an animation from what is shown
 * now.
 */
#include "platform/ui/PressAnimation.h"

#include "platform/core/Clock.h"

namespace platform {

void PressAnimation::scale(View& view, double factor, double seconds) {
  const LayerRef& layer = view.layer();
  if (!layer) return;
  // Must be read before setTransform below, or the animation would start from the new state
  // instead of the shown one.
  const AffineTransform from = layer->presentedTransform(clock().monotonic());
  const Rect b = view.bounds();
  layer->setPosition({b.midX(), b.midY()});
  layer->setAnchorPoint({0.5, 0.5});
  layer->setTransform(AffineTransform::scale(factor, factor));
  auto change = BasicAnimation::make("transform");
  change->fromValue = from;
  change->toValue = layer->transform();
  change->duration = seconds;
  change->timingFunction = TimingFunction::named(TimingFunction::Kind::Default);
  layer->addAnimation(*change, key);
}

}  // namespace platform
