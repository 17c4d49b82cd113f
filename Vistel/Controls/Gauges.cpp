/*
 * Shows values as ring arcs in two ways. Gauge and DoubleGauge build a path only as long as the
 * value, through gaugeSweep, while GaugeView and GradientCircularGauge keep a full ring and cut it
 * with strokeEnd. A drawing pass gives each ring its scale, frame and width in prepareRing, then
 * its colour and path, with the track below the value arc. The gradient gauge's value is the
 * exception to drawing by layout: it reaches the screen through an animation on the mask.
 */
#include "Vistel/Controls/Gauges.h"

#include <algorithm>
#include <cmath>

#include "Vistel/Controls/LayerDrawnButton.h"
#include "Vistel/Controls/ProgressViews.h"
#include "Vistel/Look/Colors.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/SharedValues.h"
#include "platform/ui/Animation.h"

namespace Vistel {

using platform::Color;
using platform::Path;
using platform::Point;
using platform::ShapeLayer;

Path gaugeArc(Point centre, double radius, double startDegrees, double endDegrees, bool clockwise) {
  Path p;
  // Written as a negated comparison so that a NaN radius gives an empty path too; radius <= 0
  // would let it through.
  if (!(radius > 0)) return p;
  p.appendArc(centre, radius, startDegrees, endDegrees, clockwise);
  return p;
}

// Splits the arc at 0 degrees, where the end angle would turn negative. A sweep of 135 is one arc
// from 225 to 90, the top. A sweep of 240 runs from 225 to 0 and then on to (270 - 240) + 315 =
// 345, the remaining 15 degrees; that end is 225 - k plus a full turn.
Path gaugeSweep(Point centre, double radius, double sweepDegrees) {
  const double k = sweepDegrees > 0 ? sweepDegrees : 0.0;  // NaN too
  if (225 - k > 0) return gaugeArc(centre, radius, 225, 225 - k, true);
  Path path = gaugeArc(centre, radius, 225, 0, true);
  path.append(gaugeArc(centre, radius, 0, (270 - k) + 315, true));
  return path;
}

namespace {

Point centreOf(const platform::View& v) { return {v.bounds().width() / 2, v.bounds().height() / 2}; }

// What every ring layer gets on each pass: scale, frame, width, no fill.
void prepareRing(ShapeLayer& layer, const platform::View& view, double lineWidth) {
  layer.setContentsScale(controlContentsScale());
  layer.setFrame(view.bounds());
  layer.setLineWidth(lineWidth);
  layer.setFillColor(std::nullopt);
}

ShapeLayer::LineCap capFor(bool round) { return round ? ShapeLayer::LineCap::Round : ShapeLayer::LineCap::Butt; }

// One full clockwise turn starting at the top.
Path ringFromTop(const platform::View& view, double radius) {
  // The end lies a millionth of a degree past the start, so going clockwise the arc takes the long
  // way round, very nearly 360 degrees. Equal angles would leave it open whether a full turn or
  // nothing is meant.
  return gaugeArc(centreOf(view), radius, 90, 90.000001, true);
}

}  // namespace

// Gauge

Gauge::Gauge(const platform::Rect& frame) : platform::View(frame) {}

void Gauge::setValue(double value) {
  // The new value is compared before it is limited: after 1.5 has been stored as 1, setting 1.5
  // again lays out once more. NaN equals nothing and so always passes.
  if (value == mValue_) return;
  mValue_ = drawnFraction(value);
  layout();
}
void Gauge::setColor(std::optional<Color> color) {
  color_ = std::move(color);
  layout();
}
void Gauge::setLineWidth(double width) {
  lineWidth_ = width;
  layout();
}

// At a width of 100 and a line width of 5 the radius is 50 - 10 - 2 = 38, and the stroke reaches
// out to 40.5.
double Gauge::radius() const { return bounds().width() / 2 - 2 * lineWidth_ - 2; }

void Gauge::awakeFromLayout() {
  platform::View::awakeFromLayout();
  setWantsLayer(true);
}

void Gauge::layout() {
  platform::View::layout();
  // The track goes in first so that the value arc lies over it.
  drawBackground();
  drawProgress();
}

std::shared_ptr<ShapeLayer> Gauge::newArcLayer(const std::optional<Color>& stroke) const {
  auto layer = allocInit<ShapeLayer>();
  prepareRing(*layer, *this, lineWidth_);
  layer->setStrokeColor(stroke);
  layer->setLineCap(ShapeLayer::LineCap::Round);
  return layer;
}

void Gauge::drawBackground() {
  // The old layer must leave the view's layer before backgroundLayer_ is overwritten below;
  // otherwise it would stay there and tracks would pile up with each layout.
  if (backgroundLayer_) backgroundLayer_->removeFromSuperlayer();
  auto layer = newArcLayer(color_ ? std::optional(color_->withAlphaReplaced(0.1)) : std::nullopt);
  // Counterclockwise from -45 to -135 passes over the top and covers the same 270 degrees as a
  // full gaugeSweep, drawn from the other end.
  layer->setPath(cgPath(gaugeArc(centreOf(*this), radius(), -45, -135, false)));
  addToViewLayer(*this, layer);
  backgroundLayer_ = std::move(layer);
}

void Gauge::drawProgress() {
  if (progressLayer_) progressLayer_->removeFromSuperlayer();
  auto layer = newArcLayer(color_ ? *color_ : Colors::accentTeal());
  layer->setPath(cgPath(gaugeSweep(centreOf(*this), radius(), drawnFraction(mValue_) * 270)));
  addToViewLayer(*this, layer);
  progressLayer_ = std::move(layer);
}

// GaugeView

GaugeView::GaugeView(const platform::Rect& frame)
    : platform::View(frame), backgroundLayer_(allocInit<ShapeLayer>()), progressLayer_(allocInit<ShapeLayer>()) {}

void GaugeView::setValue(double value) {
  if (value == mValue_) return;
  // Only the lower end is limited here. A value of 1.7 is stored and returned as 1.7, and
  // drawProgress cuts it to a full ring.
  mValue_ = std::isnan(value) ? 0.0 : std::max(0.0, value);
  setupLayers();
}
void GaugeView::setLineWidth(double width) {
  lineWidth_ = width;
  layout();
}
void GaugeView::setUseRoundCap(bool round) {
  useRoundCap_ = round;
  layout();
}

// A stroke is centred on its path, so half the line width is taken off: width 100 and line width 8
// give 45, with the outer edge at 49, one point inside the bounds.
double GaugeView::radius() const { return bounds().width() / 2 - lineWidth_ / 2 - 1; }

void GaugeView::layout() {
  platform::View::layout();
  setupLayers();
}

// Safe to repeat: both layers are detached before they are added again, track first, so the order
// holds. The view is made layer-backed here, as this class has no awakeFromLayout step.
void GaugeView::setupLayers() {
  setWantsLayer(true);
  backgroundLayer_->removeFromSuperlayer();
  progressLayer_->removeFromSuperlayer();
  addToViewLayer(*this, backgroundLayer_);
  addToViewLayer(*this, progressLayer_);
  drawBackground();
  drawProgress();
}

void GaugeView::drawBackground() {
  prepareRing(*backgroundLayer_, *this, lineWidth_);
  backgroundLayer_->setStrokeColor(systemColor("quaternaryLabelColor"));
  backgroundLayer_->setPath(cgPath(gaugeArc(centreOf(*this), radius(), 0, 360, false)));
}

void GaugeView::drawProgress() {
  prepareRing(*progressLayer_, *this, lineWidth_);
  progressLayer_->setStrokeColor(systemColor("controlAccentColor"));
  progressLayer_->setLineCap(capFor(useRoundCap_));
  progressLayer_->setStrokeStart(0);
  // The path is the whole ring, so the value is a share of its length: 0.25 ends a quarter turn
  // clockwise from the top, at the right.
  progressLayer_->setStrokeEnd(drawnFraction(mValue_));
  progressLayer_->setPath(cgPath(ringFromTop(*this, radius())));
}

// GradientCircularGauge

GradientCircularGauge::GradientCircularGauge(const platform::Rect& frame)
    : platform::View(frame),
      maskingLayer_(allocInit<ShapeLayer>()),
      backgroundLayer_(allocInit<ShapeLayer>()),
      gradientLayer_(allocInit<platform::GradientLayer>()),
      backColor_(systemColor("tertiaryLabelColor")),
      colors_(Colors::defaultColorPair()) {}

void GradientCircularGauge::setValue(double value) {
  if (value == mValue_) return;
  // The old value must be saved before it is overwritten, since animateProgress starts from it.
  // Both are kept unlimited and are cut to the drawn range only there.
  mOldValue_ = mValue_;
  mValue_ = value;
  animateProgress();
}
void GradientCircularGauge::setBackColor(const Color& color) {
  backColor_ = color;
  layout();
}
void GradientCircularGauge::setColors(std::vector<Color> colors) {
  colors_ = std::move(colors);
  layout();
}
void GradientCircularGauge::setLineWidth(double width) {
  lineWidth_ = width;
  layout();
}
void GradientCircularGauge::setUseRoundCap(bool round) {
  useRoundCap_ = round;
  layout();
}

double GradientCircularGauge::radius() const { return bounds().width() / 2 - 2 * lineWidth_ - 2; }

void GradientCircularGauge::awakeFromLayout() {
  platform::View::awakeFromLayout();
  setWantsLayer(true);
  // The layers are attached once, here; layout only restyles them. The gradient goes in second and
  // so covers the track.
  addToViewLayer(*this, backgroundLayer_);
  addToViewLayer(*this, gradientLayer_);
}

void GradientCircularGauge::layout() {
  platform::View::layout();
  drawBackground();
  drawProgress();
}

void GradientCircularGauge::drawBackground() {
  prepareRing(*backgroundLayer_, *this, lineWidth_);
  backgroundLayer_->setStrokeColor(backColor_);
  backgroundLayer_->setPath(cgPath(gaugeArc(centreOf(*this), radius(), 0, 360, false)));
}

void GradientCircularGauge::drawProgress() {
  prepareRing(*maskingLayer_, *this, lineWidth_);
  // A mask counts by its opacity alone, so this black never shows; any opaque colour would do.
  maskingLayer_->setStrokeColor(systemColor("blackColor"));
  maskingLayer_->setLineCap(capFor(useRoundCap_));
  maskingLayer_->setStrokeStart(0);
  // The layer's own end stays at 0 even when a value is set. The visible length comes from the
  // animation, which stays on the layer and overrides this, so a layout does not empty the ring.
  maskingLayer_->setStrokeEnd(0);
  maskingLayer_->setPath(cgPath(ringFromTop(*this, radius())));
  gradientLayer_->setContentsScale(controlContentsScale());
  gradientLayer_->setFrame(bounds());
  gradientLayer_->setColors(colors_);
  gradientLayer_->setStartPoint({0, 0.5});
  gradientLayer_->setEndPoint({1, 0.5});
  gradientLayer_->setMask(maskingLayer_);
}

void GradientCircularGauge::animateProgress() {
  // The drawn ends: NaN and negative values show an empty ring, values above
  // 1 a full one.
  const double to = drawnFraction(mValue_);
  auto animation = platform::BasicAnimation::make("strokeEnd");
  animation->duration = duration_;
  animation->timingFunction = platform::TimingFunction::named(platform::TimingFunction::Kind::EaseInEaseOut);
  animation->fromValue = drawnFraction(mOldValue_);
  animation->toValue = to;
  // An animation ending above 0 has to stay, or the ring would fall back to the strokeEnd of 0 set
  // in drawProgress. One ending at 0 matches that and can go.
  animation->removedOnCompletion = to == 0;
  animation->fillMode = platform::FillMode::Both;
  // The fixed key makes a new animation replace the one before it, so held animations do not
  // collect on the mask.
  maskingLayer_->addAnimation(*animation, "strokeEnd");
}

// DoubleGauge

DoubleGauge::DoubleGauge(const platform::Rect& frame)
    : platform::View(frame),
      backgroundLayerInner_(allocInit<ShapeLayer>()),
      backgroundLayerOuter_(allocInit<ShapeLayer>()),
      progressLayerInner_(allocInit<ShapeLayer>()),
      progressLayerOuter_(allocInit<ShapeLayer>()),
      colorInner_(systemColor("separatorColor")),
      colorOuter_(systemColor("separatorColor")) {}

void DoubleGauge::setLineWidth(double width) {
  lineWidth_ = width;
  layout();
}
void DoubleGauge::setValue1(double value) {
  value1_ = value;
  layout();
}
void DoubleGauge::setValue2(double value) {
  value2_ = value;
  layout();
}
void DoubleGauge::setColorInner(const Color& color) {
  colorInner_ = color;
  layout();
}
void DoubleGauge::setColorOuter(const Color& color) {
  colorOuter_ = color;
  layout();
}

void DoubleGauge::awakeFromLayout() {
  platform::View::awakeFromLayout();
  setWantsLayer(true);
}

void DoubleGauge::layout() {
  platform::View::layout();
  drawBackgroundInner();
  drawBackgroundOuter();
  drawProgressInner();
  drawProgressOuter();
}

// Takes a long-lived layer off, restyles it and adds it again on top, so the order of the calls in
// layout is the stacking order. The layer must be owned by a shared_ptr, as shared_from_this
// throws otherwise.
void DoubleGauge::drawArc(ShapeLayer& layer, const Color& stroke, const Path& path) {
  layer.removeFromSuperlayer();
  prepareRing(layer, *this, lineWidth_);
  layer.setLineCap(ShapeLayer::LineCap::Round);
  layer.setStrokeColor(stroke);
  layer.setPath(cgPath(path));
  addToViewLayer(*this, layer.shared_from_this());
}

void DoubleGauge::drawBackgroundInner() {
  drawArc(*backgroundLayerInner_, colorInner_.withAlphaReplaced(0.1),
          gaugeArc(centreOf(*this), radiusInner(), -45, -135, false));
}
// With a width of 100 and a line width of 5 the radii are 38 and 28. The strokes cover 35.5 to
// 40.5 and 25.5 to 30.5, which leaves a gap of one line width.
void DoubleGauge::drawBackgroundOuter() {
  drawArc(*backgroundLayerOuter_, colorOuter_.withAlphaReplaced(0.1),
          gaugeArc(centreOf(*this), radiusOuter(), -45, -135, false));
}
void DoubleGauge::drawProgressInner() {
  // The value goes in unlimited, and gaugeSweep handles NaN and negatives. A value of 1.2 sweeps
  // 324 degrees and ends at 261, which is 54 past the track's end at 315.
  drawArc(*progressLayerInner_, colorInner_, gaugeSweep(centreOf(*this), radiusInner(), value1_ * 270));
}
void DoubleGauge::drawProgressOuter() {
  drawArc(*progressLayerOuter_, colorOuter_, gaugeSweep(centreOf(*this), radiusOuter(), value2_ * 270));
}

}  // namespace Vistel
