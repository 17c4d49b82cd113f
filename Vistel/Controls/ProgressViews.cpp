/*
 * Draws progress bars from a stroked track and a stroked fill line whose strokeEnd carries the
 * value. In the plain bars every setter stores its input and calls layout, which sets the corner
 * radius and then runs updateLayers; the versions of that method differ only in the colours and
 * end points they hand to drawBar. The gradient bar uses its fill line as the mask of a gradient
 * layer instead, so a new value needs only a new strokeEnd and no layout.
 */
#include "Vistel/Controls/ProgressViews.h"

#include <algorithm>
#include <cmath>

#include "Vistel/Controls/LayerDrawnButton.h"
#include "Vistel/Look/Colors.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/SharedValues.h"

namespace Vistel {

using platform::Color;
using platform::Path;
using platform::Point;
using platform::ShapeLayer;

double drawnFraction(double value) {
  // NaN has to be caught before the clamp, which would hand it back unchanged because every
  // comparison with it is false. Positive infinity gives 1 and negative infinity 0.
  if (!std::isfinite(value)) return std::isnan(value) ? 0.0 : (value > 0 ? 1.0 : 0.0);
  return std::clamp(value, 0.0, 1.0);
}

namespace {

Path line(Point from, Point to) {
  Path p;
  p.moveTo(from);
  p.lineTo(to);
  return p;
}

// Layer-backed, clipping, track under fill.
void setupBar(platform::View& view, const std::shared_ptr<ShapeLayer>& track, const std::shared_ptr<ShapeLayer>& fill) {
  // Comes first because the lines below use the view's layer without checking that it exists.
  view.setWantsLayer(true);
  view.layer()->setMasksToBounds(true);
  view.layer()->addSublayer(track);
  view.layer()->addSublayer(fill);
}

// The scheme's drawing: the track stroked over the bounds' rectangle, the
// fill a line as wide as the bar is high, cut at the value.
void drawBar(platform::View& view, ShapeLayer& track, ShapeLayer& fill, const Color& trackColor, const Color& fillColor,
             Point from, Point to, double value) {
  const platform::Rect b = view.bounds();
  const double h = b.height();
  track.setContentsScale(controlContentsScale());
  track.setStrokeColor(trackColor);
  track.setFillColor(std::nullopt);
  // Half of this stroke falls inside the rectangle. In a bar 100 by 10 it reaches 5 points in from
  // the top and from the bottom, so the two meet and fill the whole area; the outer half is
  // clipped by the view's layer.
  track.setLineWidth(h);
  track.setPath(cgPath(Path::rect(b)));
  track.setFrame(b);
  fill.setPath(cgPath(line(from, to)));
  fill.setFillColor(std::nullopt);
  fill.setStrokeColor(fillColor);
  fill.setLineWidth(h);
  fill.setContentsScale(controlContentsScale());
  fill.setFrame(b);
  // The line runs along the middle of the bar, so its stroke covers the full height: at 0.3 a
  // horizontal bar of 100 by 10 is filled from x 0 to 30.
  fill.setStrokeEnd(drawnFraction(value));
}

Point leftMiddle(const platform::View& v) { return {0, v.bounds().height() / 2}; }
Point rightMiddle(const platform::View& v) { return {v.bounds().width(), v.bounds().height() / 2}; }

}  // namespace

// ProgressView

ProgressView::ProgressView(const platform::Rect& frame)
    : platform::View(frame),
      bgLayer_(allocInit<ShapeLayer>()),
      progressLayer_(allocInit<ShapeLayer>()),
      color_(systemColor("controlAccentColor")) {
  // Only puts the layers in place; paths, colours and the drawn value arrive with the first
  // layout.
  setupLayers();
}

void ProgressView::setColor(const Color& color) {
  color_ = color;
  layout();
}
void ProgressView::setRoundCorners(bool round) {
  roundCorners_ = round;
  layout();
}
void ProgressView::setAlpha(double alpha) {
  alpha_ = alpha;
  layout();
}
void ProgressView::setValue(double value) {
  value_ = value;
  layout();
}

void ProgressView::setupLayers() { setupBar(*this, bgLayer_, progressLayer_); }

void ProgressView::layout() {
  platform::View::layout();
  if (layer()) layer()->setCornerRadius(roundCorners_ ? bounds().height() / 2 : 0);
  // Without this, changes to the path and strokeEnd could animate implicitly, and the bar would
  // trail behind its value and size.
  withoutActions([&] { updateLayers(); });
}

void ProgressView::updateLayers() {
  drawBar(*this, *bgLayer_, *progressLayer_, color_.withAlphaReplaced(alpha_), color_, leftMiddle(*this),
          rightMiddle(*this), value_);
}

// RadiusProgressBar

RadiusProgressBar::RadiusProgressBar(const platform::Rect& frame)
    : platform::View(frame), bgLayer_(allocInit<ShapeLayer>()), progressLayer_(allocInit<ShapeLayer>()) {}

void RadiusProgressBar::setValue(double value) {
  value_ = value;
  layout();
}
void RadiusProgressBar::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  layout();
}

// This class's own constructor does not call it; each concrete bar does so once from its
// constructor.
void RadiusProgressBar::setupLayers() { setupBar(*this, bgLayer_, progressLayer_); }

void RadiusProgressBar::layout() {
  platform::View::layout();
  if (layer()) layer()->setCornerRadius(cornerRadius_);
  // updateLayers is pure virtual in this class, so layout must not be called from this class's
  // constructor.
  withoutActions([&] { updateLayers(); });
}

// HorizontalProgressView

HorizontalProgressView::HorizontalProgressView(const platform::Rect& frame) : RadiusProgressBar(frame) {
  setupLayers();
}

// Passing no colour returns the bar to the system colours, which updateLayers looks up again at
// each layout.
void HorizontalProgressView::setColor(std::optional<Color> color) {
  color_ = std::move(color);
  layout();
}

void HorizontalProgressView::updateLayers() {
  const Color track = color_ ? color_->withAlphaReplaced(0.22) : systemColor("quaternaryLabelColor");
  const Color fill = color_ ? *color_ : systemColor("controlAccentColor");
  drawBar(*this, *bgLayer(), *progressLayer(), track, fill, leftMiddle(*this), rightMiddle(*this), value());
}

// VerticalProgressView

VerticalProgressView::VerticalProgressView(const platform::Rect& frame) : RadiusProgressBar(frame) { setupLayers(); }

void VerticalProgressView::updateLayers() {
  const platform::Rect b = bounds();
  // The line width is still the bar's height, so in a bar 6 by 40 the stroke is 40 wide about x 3
  // and clipping trims it to the 6 points. A value of 0.25 fills y 0 to 10.
  drawBar(*this, *bgLayer(), *progressLayer(), systemColor("quaternaryLabelColor"), systemColor("controlAccentColor"),
          {b.width() / 2, 0}, {b.width() / 2, b.height()}, value());
}

// GradientProgressView

GradientProgressView::GradientProgressView(const platform::Rect& frame)
    : platform::View(frame),
      bgLayer_(allocInit<ShapeLayer>()),
      progressLayer_(allocInit<ShapeLayer>()),
      gradientLayer_(allocInit<platform::GradientLayer>()),
      colors_(Colors::defaultColorPair()) {
  setupLayers();
}

void GradientProgressView::setValue(double value) {
  // Unlike the plain bars, this one stores the limited value: after 1.5 is set, value() returns 1.
  mValue_ = drawnFraction(value);
  withoutActions([&] { progressLayer_->setStrokeEnd(mValue_); });
}

void GradientProgressView::setColors(std::vector<Color> colors) {
  colors_ = std::move(colors);
  layout();
}

void GradientProgressView::setupLayers() {
  const double h = bounds().height();
  setWantsLayer(true);
  layer()->setMasksToBounds(true);
  layer()->setCornerRadius(h / 2);
  bgLayer_->setContentsScale(controlContentsScale());
  bgLayer_->setFillColor(std::nullopt);
  bgLayer_->setStrokeColor(systemColor("tertiaryLabelColor"));
  bgLayer_->setLineWidth(h);
  layer()->addSublayer(bgLayer_);
  // A mask works by its opacity alone, so this colour is never seen; it only has to be opaque.
  progressLayer_->setStrokeColor(systemColor("blackColor"));
  progressLayer_->setFillColor(std::nullopt);
  progressLayer_->setLineWidth(h);
  progressLayer_->setLineCap(ShapeLayer::LineCap::Round);
  progressLayer_->setStrokeStart(0);
  // Agrees with the initial mValue_ of 0. Layout does not write strokeEnd, so from then on
  // setValue is what moves it.
  progressLayer_->setStrokeEnd(0);
  progressLayer_->setContentsScale(controlContentsScale());
  gradientLayer_->setContentsScale(controlContentsScale());
  // Gradient points are in unit coordinates, so the colours span the full bar at any size and a
  // low value shows only the left part of them.
  gradientLayer_->setStartPoint({0, 0.5});
  gradientLayer_->setEndPoint({1, 0.5});
  gradientLayer_->setMask(progressLayer_);
  layer()->addSublayer(gradientLayer_);
}

void GradientProgressView::layout() {
  platform::View::layout();
  const platform::Rect b = bounds();
  const double w = b.width(), h = b.height();
  if (layer()) layer()->setCornerRadius(h / 2);
  bgLayer_->setFrame(b);
  bgLayer_->setStrokeColor(systemColor("tertiaryLabelColor"));
  bgLayer_->setPath(cgPath(Path::rect(b)));
  // The strokes follow the height, so the round caps keep meeting the
  // capsule's ends when the bar is laid out taller or lower than it was made.
  bgLayer_->setLineWidth(h);
  progressLayer_->setLineWidth(h);
  gradientLayer_->setFrame(b);
  // Round caps add h/2 beyond each end, hence the inset. In a bar 100 by 10 the line runs from x 5
  // to 95 and the caps reach 0 and 100; at 0.5 the stroke stops at 50 and its cap at 55.
  progressLayer_->setPath(cgPath(line({h / 2, h / 2}, {w - h / 2, h / 2})));
  gradientLayer_->setColors(colors_);
}

void GradientProgressView::viewDidChangeEffectiveAppearance() {
  platform::View::viewDidChangeEffectiveAppearance();
  layout();
}

}  // namespace Vistel
