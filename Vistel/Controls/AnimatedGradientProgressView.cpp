#include "Vistel/Controls/AnimatedGradientProgressView.h"

#include <cmath>
#include <limits>

#include "Vistel/Controls/LayerDrawnButton.h"
#include "Vistel/Controls/ProgressViews.h"
#include "Vistel/Look/Colors.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/SharedValues.h"
#include "platform/ui/Animation.h"

namespace Vistel {

using platform::Path;
using platform::ShapeLayer;

platform::Path indeterminateStripes(double width, double height) {
  Path path;
  if (!(width > 0)) return path;
  // The band slides left by at most w - 10, so the view shows band x up to
  // 2w - 10; stripes further right are never seen.
  const double reach = 2 * width - 10;
  for (int i = 0;; ++i) {
    const double x = 20.0 * i + 8;
    if (x - 10 >= reach) break;
    path.moveTo({x - 10, height});
    path.lineTo({x, height});
    path.lineTo({x + 10, 0});
    path.lineTo({x, 0});
    path.close();
  }
  return path;
}

AnimatedGradientProgressView::AnimatedGradientProgressView(const platform::Rect& frame)
    : platform::View(frame),
      bgLayer_(allocInit<ShapeLayer>()),
      progressLayer_(allocInit<ShapeLayer>()),
      gradientLayer_(allocInit<platform::GradientLayer>()),
      blockLayer_(allocInit<ShapeLayer>()),
      colors_(Colors::defaultColorPair()),
      backgroundColor_(systemColor("tertiaryLabelColor")) {}

void AnimatedGradientProgressView::setValue(double value) {
  if (value > 0 && isIndeterminate_) {
    blockLayer_->removeAllAnimations();
    blockLayer_->removeFromSuperlayer();
    isIndeterminate_ = false;
    layout();
  }
  mOldValue_ = mValue_;
  mValue_ = drawnFraction(value);
  animateProgress();
}

void AnimatedGradientProgressView::setColors(std::vector<platform::Color> colors) {
  colors_ = std::move(colors);
  layout();
}
void AnimatedGradientProgressView::setIndeterminate(bool indeterminate) {
  isIndeterminate_ = indeterminate;
  layout();
}
void AnimatedGradientProgressView::setBackgroundColor(const platform::Color& color) {
  backgroundColor_ = color;
  layout();
}
void AnimatedGradientProgressView::setHasCorners(bool corners) {
  hasCorners_ = corners;
  layout();
}

void AnimatedGradientProgressView::reset() {
  mOldValue_ = 0;
  mValue_ = 0;
  progressLayer_->removeAllAnimations();
  progressLayer_->setStrokeStart(0);
  progressLayer_->setStrokeEnd(0);
}

void AnimatedGradientProgressView::layout() {
  platform::View::layout();
  redraw();
}

void AnimatedGradientProgressView::redraw() {
  const platform::Rect b = bounds();
  const double w = b.width(), h = b.height();
  setWantsLayer(true);
  layer()->setMasksToBounds(true);
  layer()->setCornerRadius(hasCorners_ ? h * 0.5 : 0);

  bgLayer_->removeFromSuperlayer();
  bgLayer_->setContentsScale(controlContentsScale());
  bgLayer_->setFillColor(backgroundColor_);
  bgLayer_->setPath(cgPath(Path::rect(b)));
  layer()->addSublayer(bgLayer_);

  blockLayer_->removeAllAnimations();
  blockLayer_->removeFromSuperlayer();
  if (isIndeterminate_) startIndeterminateAnimation();

  Path bar;
  bar.moveTo(hasCorners_ ? platform::Point{h * 0.5, h * 0.5} : platform::Point{0, h * 0.5});
  bar.lineTo(hasCorners_ ? platform::Point{w - h * 0.5, h * 0.5} : platform::Point{w, h * 0.5});
  progressLayer_->setLineCap(hasCorners_ ? ShapeLayer::LineCap::Round : ShapeLayer::LineCap::Butt);
  progressLayer_->setPath(cgPath(bar));
  progressLayer_->setStrokeColor(systemColor("blackColor"));
  progressLayer_->setFillColor(std::nullopt);
  progressLayer_->setLineWidth(h);
  progressLayer_->setStrokeStart(0);
  progressLayer_->setStrokeEnd(0);
  progressLayer_->setContentsScale(controlContentsScale());

  gradientLayer_->removeAllAnimations();
  gradientLayer_->removeFromSuperlayer();
  gradientLayer_->setContentsScale(controlContentsScale());
  gradientLayer_->setColors(colors_);
  gradientLayer_->setStartPoint({0, 0.5});
  gradientLayer_->setEndPoint({1, 0.5});
  gradientLayer_->setMask(progressLayer_);
  gradientLayer_->setFrame(b);
  layer()->addSublayer(gradientLayer_);

  animateProgress();
}

void AnimatedGradientProgressView::animateProgress() {
  auto animation = platform::BasicAnimation::make("strokeEnd");
  animation->fromValue = mOldValue_;
  animation->toValue = mValue_;
  animation->duration = duration_;
  animation->timingFunction = platform::TimingFunction::named(platform::TimingFunction::Kind::EaseInEaseOut);
  animation->fillMode = platform::FillMode::Forwards;
  animation->removedOnCompletion = false;
  progressLayer_->addAnimation(*animation, "strokeEnd");
}

void AnimatedGradientProgressView::startIndeterminateAnimation() {
  const double w = bounds().width(), h = bounds().height();
  blockLayer_->setPath(cgPath(indeterminateStripes(w, h)));
  blockLayer_->setStrokeColor(std::nullopt);
  blockLayer_->setFillColor(systemColor("separatorColor"));
  blockLayer_->setContentsScale(controlContentsScale());
  addToViewLayer(*this, blockLayer_);
  auto movement = platform::BasicAnimation::make("position");
  movement->duration = 10;
  movement->toValue = platform::Point{10 - w, blockLayer_->bounds().minY()};
  movement->fillMode = platform::FillMode::Both;
  movement->timingFunction = platform::TimingFunction::named(platform::TimingFunction::Kind::Linear);
  movement->repeatCount = std::numeric_limits<double>::infinity();
  blockLayer_->addAnimation(*movement, "movement");
}

}  // namespace Vistel
