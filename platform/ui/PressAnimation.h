#pragma once
// The press feedback that layer-drawn buttons share: while the mouse is down
// the view's picture shrinks to 95 % about the view's own centre, and it
// grows back to full size when the mouse goes up, wherever the pointer is
// then. Each change runs 0.2 s from what is shown at that moment, so a
// release during the shrink turns it round smoothly.
//
// The scale turns about the centre of the view's bounds in the view's own
// space (its layer's position and anchor point are set so), never about the
// frame's centre in the superview's space: the layer would be moved by the
// frame's origin and leave the view's picture.

#include "platform/ui/View.h"

namespace platform {

struct PressAnimation {
  static constexpr double pressedScale = 0.95;
  static constexpr double releasedScale = 1.0;
  static constexpr double duration = 0.2;
  // The key of the animation on the view's layer.
  static constexpr const char* key = "press";

  // Scales the view's layer uniformly by the factor about the view's centre:
  // the model transform becomes the scale at once and an animation of the
  // given length (zero or not finite: none) runs from the presented
  // transform to it. Nothing for a view without a layer.
  static void scale(View& view, double factor, double seconds = duration);
  static void press(View& view) { scale(view, pressedScale); }
  static void release(View& view) { scale(view, releasedScale); }
};

}  // namespace platform
