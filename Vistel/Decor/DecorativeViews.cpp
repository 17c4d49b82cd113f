/*
 * Implements a set of independent decorative views and a window. The layer-styled views gather
 * their styling in one method, updateLook(), updateMask() or updateShadow(), which can be repeated
 * freely because it sets every property anew; constructors, setters, layout or appearance changes
 * call it as each view needs. The line views instead store values, request a redraw and stroke a
 * path in draw().
 */
#include "Vistel/Decor/DecorativeViews.h"

#include <algorithm>
#include <cmath>

#include "Vistel/Look/Colors.h"
#include "Vistel/Look/Constants.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "platform/ui/GraphicsContext.h"

namespace Vistel {

using platform::Color;
using platform::Rect;

// Resizable is added to whatever mask the caller passes, so a caller cannot switch resizing off
// through it.
Window::Window(const Rect& contentRect, unsigned styleMask) : platform::Window(contentRect, styleMask | Resizable) {
  setTitlebarAppearsTransparent(true);
  setStandardButtonHidden(ButtonKind::Zoom, true);
}

void WindowContentView::draw(platform::GraphicsContext& context, const Rect&) {
  context.fill(platform::Path::rect(bounds()), Color::system(isDark(*this) ? "clearColor" : "whiteColor"));
}

CardView::CardView(const Rect& frame) : platform::View(frame) { updateLook(); }

void CardView::updateLook() {
  setWantsLayer(true);
  layer()->setBackgroundColor(Colors::cardBackground());
  layer()->setCornerRadius(8);
  layer()->setMasksToBounds(false);
}

void CardView::layout() {
  platform::View::layout();
  // The card colour is looked up again here, so a layout after an appearance change picks up the
  // new one.
  updateLook();
}

ClipView::ClipView(const Rect& frame) : platform::View(frame) { updateMask(); }

void ClipView::setRadius(double radius) {
  radius_ = radius;
  // The mask is rebuilt through layout(), so it uses the new radius at once.
  layout();
}

double ClipView::effectiveRadius() const {
  // Infinity gives square corners here, not the largest possible radius.
  if (!std::isfinite(radius_) || radius_ <= 0) return 0;
  const Rect b = bounds();
  // A radius of 8 in a view 100 x 10 becomes min(8, 50, 5) = 5. The outer maximum guards against
  // negative bounds.
  return std::max(0.0, std::min({radius_, b.width() / 2, b.height() / 2}));
}

void ClipView::updateMask() {
  setWantsLayer(true);
  const double w = bounds().width(), h = bounds().height(), r = effectiveRadius();
  platform::Path path;
  // The y axis points up, so the rounded corners are those at y = 0. For 100 x 60 and radius 8 the
  // outline runs (100, 60), (100, 8), arc to (92, 0), (8, 0), arc to (0, 8), (0, 60) and back. The
  // arcs run clockwise, which makes 0 to 270 degrees a quarter turn and not three quarters. Radius
  // 0 shrinks both arcs to points and leaves a rectangle.
  path.moveTo({w, h});
  path.lineTo({w, r});
  path.appendArc({w - r, r}, r, 0, 270, true);
  path.lineTo({r, 0});
  path.appendArc({r, r}, r, 270, 180, true);
  path.lineTo({0, h});
  path.close();
  auto mask = platform::ShapeLayer::make();
  mask->setPath(cgPath(path));
  mask->setContentsScale(mainScaleFactor());
  if (layer()) layer()->setMask(mask);
}

void ClipView::layout() {
  platform::View::layout();
  // The path is in the coordinates of the current bounds, so a mask kept after a resize would cut
  // at the old size.
  updateMask();
}

ColorView::ColorView(const Rect& frame) : platform::View(frame) { updateLook(); }

void ColorView::setColor(Color color) {
  color_ = std::move(color);
  if (layer()) layer()->setBackgroundColor(color_);
}

void ColorView::updateLook() {
  setWantsLayer(true);
  layer()->setBackgroundColor(color_);
  // The radius depends on the height, hence the restyling on layout: a view 40 x 20 gets radius
  // 10.
  layer()->setCornerRadius(bounds().height() / 2);
  layer()->setMasksToBounds(true);
}

void ColorView::layout() {
  platform::View::layout();
  updateLook();
}

RoundView::RoundView(const Rect& frame) : platform::View(frame) { updateLook(); }

void RoundView::setColor(Color color) {
  color_ = std::move(color);
  updateLook();
}
void RoundView::setLineWidth(double width) {
  lineWidth_ = width;
  updateLook();
}
void RoundView::setRadius(double radius) {
  radius_ = radius;
  updateLook();
}
void RoundView::setBorderColor(std::optional<Color> color) {
  borderColor_ = std::move(color);
  updateLook();
}

// None of these values depends on the bounds, so this view needs no restyling on layout.
void RoundView::updateLook() {
  setWantsLayer(true);
  layer()->setCornerRadius(radius_);
  layer()->setBackgroundColor(color_);
  layer()->setBorderColor(borderColor_);
  layer()->setBorderWidth(lineWidth_);
}

void ShadowView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  updateShadow();
}
void ShadowView::setShadowRadius(double radius) {
  shadowRadius_ = radius;
  updateShadow();
}

void ShadowView::viewWillMoveToSuperview(platform::View* newSuperview) {
  platform::View::viewWillMoveToSuperview(newSuperview);
  // A null superview means the view is being removed, so there is nothing to style.
  if (newSuperview) updateShadow();
}

void ShadowView::updateShadow() {
  setWantsLayer(true);
  const bool dark = isDark(*this);
  const platform::LayerRef& l = layer();
  l->setBackgroundColor(dark ? Color::rgb255(28, 27, 29) : Color::system("whiteColor"));
  l->setCornerRadius(cornerRadius_);
  l->setShadowOpacity(0.15);
  // A dark appearance takes a white shadow, as a dark one would hardly show on a dark surface.
  l->setShadowColor(Color::system(dark ? "whiteColor" : "shadowColor"));
  l->setShadowOffset({0, 0});
  l->setShadowRadius(shadowRadius_);
}

HorizontalLine::HorizontalLine(const Rect& frame) : platform::View(frame), lineWidth_(Constants::twoPixels()) {}

void HorizontalLine::setLineWidth(double width) {
  lineWidth_ = width;
  setNeedsDisplay();
}
void HorizontalLine::setColor(Color color) {
  color_ = std::move(color);
  setNeedsDisplay();
}

void HorizontalLine::draw(platform::GraphicsContext& context, const Rect& dirty) {
  platform::View::draw(context, dirty);
  const double w = bounds().width(), h = bounds().height();
  platform::Path path;
  // A stroke is centred on its path, so the path lies half a line width off the middle: with
  // height 10 and width 1 it is at 4.5 and covers 4 to 5.
  path.moveTo({0, h / 2 - lineWidth_ / 2});
  path.lineTo({w, h / 2 - lineWidth_ / 2});
  platform::StrokeStyle style;
  style.lineWidth = lineWidth_;
  context.stroke(path, color_, style);
}

void VerticalLine::draw(platform::GraphicsContext& context, const Rect& dirty) {
  // This calls the base view directly; going through HorizontalLine::draw() would add the
  // horizontal line too.
  platform::View::draw(context, dirty);
  const double w = bounds().width(), h = bounds().height();
  platform::Path path;
  path.moveTo({w / 2 - lineWidth_ / 2, 0});
  path.lineTo({w / 2 - lineWidth_ / 2, h});
  platform::StrokeStyle style;
  style.lineWidth = lineWidth_;
  context.stroke(path, color_, style);
}

NoDividerSplitView::NoDividerSplitView(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
  setHandleWidth(0);
  // Qt keeps a small grab area over the panes even at handle width 0, so they can still be
  // dragged; this stops a drag from collapsing one to nothing.
  setChildrenCollapsible(false);
}

NonInteractiveView::NonInteractiveView(const Rect& frame) : platform::View(frame) {
  // Qt applies this attribute to the widget and its children, so no event handler has to be
  // overridden.
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

}  // namespace Vistel
