#pragma once
// ConfettiView: an overlay that rains confetti. An emitter along the top
// edge sends out pieces in `colors` (one emitter cell per colour, six at
// first), each piece the `content` image tinted in its colour: 3 pieces a
// second per colour, each living 7 s, flying down at 175 +- 40 points a
// second within a cone of pi / 4, spinning at 1.75 +- 2 radians a second and
// shrinking by 0.05 of its size a second. Without a content image the
// emitter runs but nothing shows (and nothing repaints).
//
// The view is flipped and lets every click through to what lies behind it:
// it is never the target of the pointer (hitTest gives no view).
//
// start() does nothing while active; otherwise it places the emitter at the
// middle of the top edge as a line as wide as the view, builds the cells
// from the current colours and image and shows the emitter (a layer filling
// the view's layer). stop() ends the emission: no new pieces, those in flight
// finish their lives and the view stops repainting after the last one. A
// following start() builds the cells anew. Setting `content` while active
// restarts with the new image (pieces in flight keep theirs); while inactive
// it is only stored. Colours take effect at the next start. Every layout
// fits the emitter layer and the emitter line's width to the view; the
// emitter's position stays where start() put it.
//
// Main thread only.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Image.h"
#include "platform/ui/EmitterLayer.h"
#include "platform/ui/View.h"

namespace Vistel {

class ConfettiView : public platform::View {
 public:
  explicit ConfettiView(const platform::Rect& frame = {});

  bool isActive() const { return isActive_; }
  const std::shared_ptr<platform::EmitterLayer>& emitterLayer() const { return emitterLayer_; }
  const std::vector<platform::Color>& colors() const { return colors_; }
  void setColors(std::vector<platform::Color> colors) { colors_ = std::move(colors); }
  const platform::ImageRef& content() const { return content_; }
  void setContent(platform::ImageRef image);

  virtual void start();
  virtual void stop();
  // The emitter cell of colours()[index].
  platform::EmitterCell makeCell(std::size_t index) const;

  bool isFlipped() const override { return true; }
  // No view: a click anywhere goes to what lies behind.
  platform::View* hitTest(platform::Point point) const;
  void mouseDown(const platform::MouseEvent&) override {}
  void layout() override;

  // The six colours pieces come in at first.
  static std::vector<platform::Color> defaultColors();

 private:
  bool isActive_ = false;
  std::shared_ptr<platform::EmitterLayer> emitterLayer_;
  std::vector<platform::Color> colors_;
  platform::ImageRef content_;
};

}  // namespace Vistel
