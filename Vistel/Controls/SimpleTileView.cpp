/*
 * Shows a rounded tile that answers the mouse with a border, a slide or a shadow. updateLook
 * derives the resting look and the border from the stored flags, so most changes set a flag and
 * then call it; the slide and shadow modes write to the layer directly. Layout repeats updateLook
 * and renews the tracking area for the current bounds. Entering and leaving are reported to the
 * delegate even when hover effects are switched off.
 */
#include "Vistel/Controls/SimpleTileView.h"

#include "Vistel/Look/DrawingHelpers.h"
#include "platform/core/Clock.h"
#include "platform/ui/Animation.h"

namespace Vistel {
namespace {

using platform::Color;

constexpr double kShiftDuration = 0.2;

}  // namespace

std::optional<HoverDisplayMode> hoverDisplayModeFromRawValue(int raw) {
  // The check precedes the cast because a number such as 3 would otherwise become a mode that no
  // switch case handles.
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<HoverDisplayMode>(raw);
}

SimpleTileView::SimpleTileView(const platform::Rect& frame) : platform::View(frame) {
  updateLook();
  installTrackingArea();
}

void SimpleTileView::setEnableSelection(bool on) {
  enableSelection_ = on;
  updateLook();
}

void SimpleTileView::setSelected(bool on) {
  isSelected_ = on;
  updateLook();
}

void SimpleTileView::installTrackingArea() {
  // Layout calls this each time, so the previous area is removed first; otherwise areas would pile
  // up, with outdated bounds among them.
  if (trackingArea_) removeTrackingArea(*trackingArea_);
  trackingArea_ = addTrackingArea(bounds(), platform::TrackMouseEnteredAndExited);
}

void SimpleTileView::layout() {
  platform::View::layout();
  updateLook();
  installTrackingArea();
}

void SimpleTileView::resetHover() {
  if (!allowHover_) return;
  layer()->setBorderWidth(0);
  layer()->setBorderColor(std::nullopt);
  isMouseEntered_ = false;
  // Gives a selected tile back the border that was just cleared.
  updateLook();
}

void SimpleTileView::deselect() {
  setSelected(false);
  // setSelected has already redrawn with the old hover flag and may have left a hover border, so
  // the look is updated again once the flag is cleared.
  isMouseEntered_ = false;
  updateLook();
  layout();
}

void SimpleTileView::setShift(double offset) {
  const platform::LayerRef& l = layer();
  if (!l) return;
  // The view's layer lives in the view's own space: its centre is the bounds' centre.
  l->setPosition({bounds().midX(), bounds().midY()});
  l->setAnchorPoint({0.5, 0.5});
  // Replaces the transform instead of adding to it: shifting by 5 twice leaves the tile 5 points
  // off, not 10.
  l->setTransform(platform::AffineTransform::translation(offset, 0));
}

void SimpleTileView::animateShift(void (SimpleTileView::*change)()) {
  const platform::LayerRef& l = layer();
  if (!l) return;
  // Has to be read before the change, which overwrites the transform. Starting from the position
  // shown at this moment lets a tile that is left in mid-slide turn back from where it is, without
  // a jump.
  const platform::AffineTransform from = l->presentedTransform(platform::clock().monotonic());
  (this->*change)();
  auto slide = platform::BasicAnimation::make("transform");
  slide->fromValue = from;
  slide->toValue = l->transform();
  slide->duration = kShiftDuration;
  l->addAnimation(*slide, "shift");
}

void SimpleTileView::updateLook() {
  setWantsLayer(true);
  const platform::LayerRef& l = layer();
  l->setCornerRadius(8);
  l->setMasksToBounds(true);
  l->setBackgroundColor(isDark(*this) ? Color::rgb255(60, 64, 75, 0.6) : Color::system("whiteColor").withAlpha(0.35));
  // Also puts the resting shadow back in place of any hover shadow.
  updateShadow();
  // Selection is tested first, so a tile both selected and hovered gets the selection border, 3
  // points wide by default, and not the hover border of 2.
  if (enableSelection_ && isSelected_) {
    l->setBorderWidth(selectionWidth_.value_or(3.0));
    l->setBorderColor(selectionColor_.value_or(Color::system("systemBlueColor")));
  } else if (allowHover_ && isMouseEntered_ && hoverDisplayMode_ == HoverDisplayMode::rectangle) {
    l->setBorderWidth(borderWidth_.value_or(2.0));
    l->setBorderColor(borderColor_.value_or(Color::system("systemBlueColor").withAlpha(0.75)));
  } else {
    l->setBorderWidth(0);
    l->setBorderColor(std::nullopt);
  }
}

void SimpleTileView::updateShadow() {
  setWantsLayer(true);
  const platform::LayerRef& l = layer();
  if (isDark(*this)) {
    // The layer may still carry the values of the light look, so each one is reset.
    l->setShadowOpacity(0);
    l->setShadowColor(std::nullopt);
    l->setShadowOffset({0, 0});
    l->setShadowRadius(0);
  } else {
    l->setShadowOpacity(0.15);
    l->setShadowColor(Color::system("darkGrayColor"));
    l->setShadowOffset({0, 0});
    l->setShadowRadius(8);
  }
}

void SimpleTileView::mouseDown(const platform::MouseEvent& event) {
  // Returns before the base class too, so a disabled tile neither handles the press nor tells the
  // delegate.
  if (disableInteraction_) return;
  platform::View::mouseDown(event);
  if (auto d = delegate()) d->didClick(*this);
}

void SimpleTileView::mouseEntered(const platform::MouseEvent& event) {
  platform::View::mouseEntered(event);
  if (auto d = delegate()) d->didEnter(*this);
  if (!allowHover_) return;
  switch (hoverDisplayMode_) {
    case HoverDisplayMode::rectangle:
      isMouseEntered_ = true;
      updateLook();
      break;
    case HoverDisplayMode::shift:
      animateShift(&SimpleTileView::applyShift);
      break;
    case HoverDisplayMode::shadow: {
      const platform::LayerRef& l = layer();
      // No flag records this state; the updateShadow call in mouseExited ends it.
      l->setShadowOpacity(isDark(*this) ? 0.06 : 0.16);
      l->setShadowColor(borderColor_.value_or(Color::system("controlAccentColor")));
      l->setShadowOffset({0, 0});
      l->setShadowRadius(8);
      break;
    }
  }
}

void SimpleTileView::mouseExited(const platform::MouseEvent& event) {
  platform::View::mouseExited(event);
  if (auto d = delegate()) d->didExit(*this);
  if (!allowHover_) return;
  // Runs for every mode and is the entire reset for the shadow mode, which is why that case below
  // is empty.
  updateShadow();
  switch (hoverDisplayMode_) {
    case HoverDisplayMode::rectangle:
      isMouseEntered_ = false;
      updateLook();
      break;
    case HoverDisplayMode::shift:
      animateShift(&SimpleTileView::resetShift);
      break;
    case HoverDisplayMode::shadow:
      break;
  }
}

}  // namespace Vistel
