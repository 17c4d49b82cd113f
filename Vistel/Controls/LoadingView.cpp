/*
 * Draws an activity spinner and a segmented bar out of shape layers. The spinner keeps the same
 * two layers for life: setupLayers configures them at construction and again on every layout,
 * while start and stop change the active flag, the visibility and the rotation on the arc. The
 * segmented bar works the other way round: its setters store an input and call layout, which
 * throws the drawn layers away and builds new ones from the stored inputs.
 */
#include "Vistel/Controls/LoadingView.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "Vistel/Controls/LayerDrawnButton.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/SharedValues.h"
#include "platform/ui/Animation.h"

namespace Vistel {

using platform::Path;
using platform::Rect;
using platform::ShapeLayer;

// LoadingView

LoadingView::LoadingView(const Rect& frame)
    : platform::View(frame),
      progressLayer_(allocInit<ShapeLayer>()),
      trackLayer_(allocInit<ShapeLayer>()),
      color_(systemColor("controlAccentColor")) {
  // A virtual call made in a constructor reaches this class's version, so an override in a
  // subclass first runs at the next layout.
  setupLayers();
}

void LoadingView::setColor(const platform::Color& color) {
  color_ = color;
  progressLayer_->setStrokeColor(color);
}

void LoadingView::layout() {
  platform::View::layout();
  setupLayers();
}

// Runs many times on the same two layers, so both are detached first and then put back, the ring
// before the arc.
void LoadingView::setupLayers() {
  trackLayer_->removeFromSuperlayer();
  progressLayer_->removeFromSuperlayer();
  setWantsLayer(true);
  if (layer()) layer()->setContentsScale(controlContentsScale());
  // An active spinner stays shown; set-up hides only an idle one.
  if (!isActive_) setHiddenView(true);
  const Rect b = bounds();
  // With the default line width of 3 the stroke reaches 1.5 points to either side of the path, so
  // its outer edge just touches the bounds: a 20 by 20 view gets a 17 by 17 oval.
  const Path oval = cgPath(Path::oval(Rect::make(1.5, 1.5, b.width() - 3, b.height() - 3)));
  progressLayer_->setPath(oval);
  progressLayer_->setStrokeColor(color_);
  progressLayer_->setLineWidth(width_);
  progressLayer_->setLineCap(ShapeLayer::LineCap::Round);
  progressLayer_->setFillColor(std::nullopt);
  progressLayer_->setStrokeStart(0);
  progressLayer_->setStrokeEnd(0.2);
  progressLayer_->setContentsScale(controlContentsScale());
  // The arc turns about the centre of the current bounds, also after a resize.
  progressLayer_->setFrame(b);
  progressLayer_->setAnchorPoint({0.5, 0.5});
  trackLayer_->setPath(oval);
  trackLayer_->setStrokeColor(color_.withAlphaReplaced(0.1));
  trackLayer_->setLineWidth(width_);
  trackLayer_->setFillColor(std::nullopt);
  trackLayer_->setContentsScale(controlContentsScale());
  addToViewLayer(*this, trackLayer_);
  addToViewLayer(*this, progressLayer_);
}

void LoadingView::start() {
  // A repeated start leaves the running turn alone instead of beginning it again.
  if (isActive_) return;
  isActive_ = true;
  setHiddenView(false);
  progressLayer_->setFrame(bounds());
  progressLayer_->setAnchorPoint({0.5, 0.5});
  auto turn = platform::BasicAnimation::make("transform.rotation.z");
  // One full turn ends at the angle where it began, so with linear timing the endless repeats join
  // without a jump or a pause.
  turn->toValue = -2 * std::numbers::pi;
  turn->duration = 0.6;
  turn->timingFunction = platform::TimingFunction::named(platform::TimingFunction::Kind::Linear);
  turn->fillMode = platform::FillMode::Forwards;
  turn->removedOnCompletion = false;
  turn->repeatCount = std::numeric_limits<double>::infinity();
  progressLayer_->addAnimation(*turn, "rotation");
}

void LoadingView::stop() {
  // Takes every animation off the arc, not just the one added under "rotation". Stopping an idle
  // spinner merely hides it again.
  progressLayer_->removeAllAnimations();
  setHiddenView(true);
  isActive_ = false;
}

// StackedSegmentView

StackedSegmentView::StackedSegmentView(const Rect& frame)
    : platform::View(frame), backgroundColor_(systemColor("separatorColor")) {
  setWantsLayer(true);
  // Segments are plain rectangles; this clipping, with the corner radius set in rebuildLayers, is
  // what rounds the bar's ends.
  layer()->setMasksToBounds(true);
}

void StackedSegmentView::setBackgroundColor(const platform::Color& color) {
  backgroundColor_ = color;
  layout();
}
void StackedSegmentView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  layout();
}
void StackedSegmentView::setSegments(std::vector<StackedSegment> segments) {
  segments_ = std::move(segments);
  layout();
}

void StackedSegmentView::layout() {
  platform::View::layout();
  rebuildLayers();
}

void StackedSegmentView::viewDidChangeEffectiveAppearance() {
  platform::View::viewDidChangeEffectiveAppearance();
  layout();
}

void StackedSegmentView::rebuildLayers() {
  if (layer()) layer()->setCornerRadius(cornerRadius_);
  // Emptying the list alone would not take the old shapes out of the view's layer, so each is
  // detached first.
  for (const auto& l : layers_) l->removeFromSuperlayer();
  layers_.clear();
  drawBackground();
  drawSegments();
}

namespace {
// The callers pass the full bounds as the frame, so a segment's position lies in its path and not
// in its layer's frame.
std::shared_ptr<ShapeLayer> filledShape(const platform::Color& fill, const Rect& frame, const Path& path) {
  auto shape = allocInit<ShapeLayer>();
  shape->setFillColor(fill);
  shape->setStrokeColor(std::nullopt);
  shape->setContentsScale(controlContentsScale());
  shape->setFrame(frame);
  shape->setPath(cgPath(path));
  return shape;
}
}  // namespace

void StackedSegmentView::drawBackground() {
  const Rect b = bounds();
  auto shape = filledShape(backgroundColor_, b, Path::roundedRect(b, cornerRadius_, cornerRadius_));
  addToViewLayer(*this, shape);
  layers_.push_back(std::move(shape));
}

void StackedSegmentView::drawSegments() {
  const Rect b = bounds();
  // Sum of the values drawn so far, as a fraction of the width. At width 200, values 0.25 and 0.5
  // give rectangles at x 0 (50 wide) and x 50 (100 wide), leaving 50 points of background.
  double s = 0;
  for (const StackedSegment& segment : segments_) {
    // A value that is not a number would shift every later segment out of
    // sight; it counts as 0.
    const double v = std::isnan(segment.value) ? 0.0 : segment.value;
    auto shape = filledShape(segment.color, b, Path::rect(Rect::make(b.width() * s, 0, b.width() * v, b.height())));
    addToViewLayer(*this, shape);
    layers_.push_back(std::move(shape));
    s += v;
  }
}

}  // namespace Vistel
