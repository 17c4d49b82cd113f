#pragma once
// What the library's layer-drawn buttons and labels share.
//
// LayerDrawnButton is a platform button whose own drawing is switched off:
// a subclass keeps its layers as fields, made once, and rebuilds them in
// updateLook() (detach, recompute frame, path, colours and contents from
// the current bounds and properties, add back). The base runs updateLook on
// every layout; a subclass runs it at the end of its constructor and after
// each change of a drawing property.
//
// A change of the enabled flag rebuilds the look at once.
//
// Hover: a subclass that calls trackHover() gets a tracking area over its
// bounds (replaced on every layout); entry and exit set hover() and rebuild
// the look, while hoverFollowsPointer() says so.
//
// Mouse handling, in place of a tracking loop that blocks until the mouse
// goes up:
// - mouseDown: nothing at all when acceptsMouseDown() says no (neither the
//   press effect nor the base button sees the press, and the release that
//   follows is ignored too); otherwise the press effect (animatePress, when
//   pressAnimates()) and the base button's press.
// - mouseUp, after an accepted press, wherever the pointer is: the base
//   button's release (the action runs when it is inside and the button is
//   enabled), the release effect (animateRelease), then mouseDownHandled()
//   (delegates are told here: after every handled press, inside or not).
//
// Colours stay named platform colours and are resolved when drawn, in the
// view's appearance. Main thread only.

#include <optional>
#include <string>

#include "platform/core/Color.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Layer.h"

namespace Vistel {

class LayerDrawnButton : public platform::Button {
 public:
  explicit LayerDrawnButton(const platform::Rect& frame = {}, std::string title = {});

  // Rebuilds the layers from the current state.
  virtual void updateLook() = 0;
  // The press effect: the shared press animation (0.95, then back to 1.0 over
  // 0.2 s each) about the view's centre.
  virtual void animatePress();
  virtual void animateRelease();

  // The hover tracking area (over the bounds, entered/exited, always
  // active) while the button tracks the pointer; replaced on every layout.
  const std::optional<int>& trackingArea() const { return trackingArea_; }
  // The pointer is inside (as of the last entry or exit that counted).
  bool hover() const { return hover_; }

  // platform::Button.
  void layout() override;
  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;
  void mouseDown(const platform::MouseEvent& event) override;
  void mouseUp(const platform::MouseEvent& event) override;
  void mouseEntered(const platform::MouseEvent& event) override;
  void mouseExited(const platform::MouseEvent& event) override;
  void setEnabled(bool enabled) override;

 protected:
  virtual bool acceptsMouseDown() const { return true; }
  virtual bool pressAnimates() const { return false; }
  virtual void mouseDownHandled() {}
  virtual bool hoverFollowsPointer() const { return true; }
  // Subclasses that follow the pointer call it in their constructor.
  void trackHover();
  // Sets the hover flag without a rebuild.
  void setHoverFlag(bool hover) { hover_ = hover; }

  // The view layer-backed, clipping to its bounds rounded by the radius.
  void prepareViewLayer(double cornerRadius);
  // The title in a text layer centred over the bounds (see layoutTitleLayer).
  bool drawTitle(platform::TextLayer& layer, const platform::Color& color);

 private:
  bool tracksHover_ = false;
  bool hover_ = false;
  std::optional<int> trackingArea_;
  bool pressAccepted_ = false;
};

// The main screen's scale factor, the contents scale of every control layer.
double controlContentsScale();

// Replaces the view's tracking area (stored in `area`) by one over its
// bounds that reports entry and exit, always active.
void replaceHoverTrackingArea(platform::View& view, std::optional<int>& area);

// The shared title step: the layer leaves its superlayer; without a font it
// stays out (false). Otherwise the text, measured with the font against the
// width of the view's frame, gets a frame of the measured size centred in the
// bounds, the font and its point size, the colour, one unwrapped line
// aligned to the centre and the contents scale, and is added to the view's
// layer (true).
bool layoutTitleLayer(platform::TextLayer& layer, platform::View& view, const std::string& text,
                      const std::optional<platform::Font>& font, const platform::Color& color);

// The shared background step: the shape leaves its superlayer and becomes a
// rounded rectangle over the view's bounds (frame = bounds, position = the
// bounds' centre, contents scale). The caller sets its colours and adds it.
void shapeRoundedBackground(platform::ShapeLayer& layer, const platform::View& view, double radius);

// The shared custom image step: the layer leaves its superlayer, covers the
// bounds and shows the image at its own size, centred (empty without one),
// and is added to the view's layer.
void layoutCentredImageLayer(platform::Layer& layer, platform::View& view, const platform::ImageRef& image);

// The view's layer's sublayer (nothing without a layer).
void addToViewLayer(platform::View& view, const platform::LayerRef& layer);

}  // namespace Vistel
