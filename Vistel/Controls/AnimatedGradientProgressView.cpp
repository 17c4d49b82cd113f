/*
 * Draws a progress bar from three stacked layers: track, stripes and a gradient masked by a
 * stroked line. The setters for look and mode store their value and call layout, which ends in
 * redraw; that re-adds the layers from back to front and restarts the animations. A new value
 * normally touches just the mask's stroke end, through animateProgress. The stripes are drawn once
 * per layout as a picture, which a repeating animation then moves.
 */
#include "Vistel/Controls/AnimatedGradientProgressView.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Vistel/Controls/LayerDrawnButton.h"
#include "Vistel/Controls/ProgressViews.h"
#include "Vistel/Look/Colors.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/SharedValues.h"
#include "platform/ui/Animation.h"
#include "platform/ui/SystemColors.h"

namespace Vistel {

using platform::Path;
using platform::ShapeLayer;

platform::Path indeterminateStripes(double width, double height) {
  Path path;
  // Written as a negation so that a NaN width is turned away too.
  if (!(width > 0)) return path;
  // The band slides left by at most w - 10, so the view shows band x up to
  // 2w - 10; stripes further right are never seen.
  const double reach = 2 * width - 10;
  for (int i = 0;; ++i) {
    const double x = 20.0 * i + 8;
    // For w = 100 the reach is 190: the last stripe has x = 188 and ends at 198, since the next
    // would start at 198. Widths up to 4 give no stripe at all.
    if (x - 10 >= reach) break;
    path.moveTo({x - 10, height});
    path.lineTo({x, height});
    path.lineTo({x + 10, 0});
    path.lineTo({x, 0});
    path.close();
  }
  return path;
}

platform::ImageRef stripesPicture(double width, double height, const platform::Color& fill) {
  const Path stripes = indeterminateStripes(width, height);
  if (stripes.elements().empty() || !(height > 0) || !std::isfinite(height)) return nullptr;
  // The picture's y runs downward: a point at height y of the bar is at h - y.
  std::string d;
  double right = 0;
  for (const auto& e : stripes.elements()) {
    // Must come before points[0] is read: a close element carries no point of its own.
    if (e.type == Path::ElementType::ClosePath) {
      d += "Z";
      continue;
    }
    const platform::Point p = e.points[0];
    right = std::max(right, p.x);
    d += fmt::format("{}{} {}", e.type == Path::ElementType::MoveTo ? "M" : "L", p.x, height - p.y);
  }
  // Clamps before scaling, so that each channel fits two hex digits: 0.5 becomes 128, written 80.
  auto channel = [](double c) { return static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
  const std::string svg = fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}">)"
      R"(<path fill="#{2:02x}{3:02x}{4:02x}" fill-opacity="{5}" d="{6}"/></svg>)",
      right, height, channel(fill.red), channel(fill.green), channel(fill.blue), std::clamp(fill.alpha, 0.0, 1.0), d);
  return platform::Image::fromSvg("stripes", svg, false);
}

// The four layers are made once and kept for the view's life; redraw detaches and reconfigures
// these same objects, so pointers handed out by the accessors stay current.
AnimatedGradientProgressView::AnimatedGradientProgressView(const platform::Rect& frame)
    : platform::View(frame),
      bgLayer_(allocInit<ShapeLayer>()),
      progressLayer_(allocInit<ShapeLayer>()),
      gradientLayer_(allocInit<platform::GradientLayer>()),
      blockLayer_(allocInit<ShapeLayer>()),
      colors_(Colors::defaultColorPair()),
      backgroundColor_(systemColor("tertiaryLabelColor")) {}

void AnimatedGradientProgressView::setValue(double value) {
  // A value of 0 leaves the stripes running. The layout here still replays the old change; the
  // animateProgress below then replaces that animation under the same key.
  if (value > 0 && isIndeterminate_) {
    blockLayer_->removeAllAnimations();
    blockLayer_->removeFromSuperlayer();
    isIndeterminate_ = false;
    layout();
  }
  // The old value must be saved first. It is the previous target, not what is on screen: going
  // 0.3, 0.7, then 0.5 in mid-run starts the last animation at 0.7.
  mOldValue_ = mValue_;
  mValue_ = drawnFraction(value);
  animateProgress();
}

void AnimatedGradientProgressView::setColors(std::vector<platform::Color> colors) {
  colors_ = std::move(colors);
  layout();
}
// The value is left alone, so a bar already above 0 stays drawn over the stripes.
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
  // A finished animation stays on the layer and would hide the stroke end of 0 set below, so it
  // has to be removed.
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

  // Each sublayer is taken out and appended again, so the order of these blocks is the stacking
  // order: track, stripes, gradient.
  bgLayer_->removeFromSuperlayer();
  bgLayer_->setContentsScale(controlContentsScale());
  bgLayer_->setFillColor(backgroundColor_);
  bgLayer_->setPath(cgPath(Path::rect(b)));
  layer()->addSublayer(bgLayer_);

  blockLayer_->removeAllAnimations();
  blockLayer_->removeFromSuperlayer();
  // Adds the stripe layer itself, so it has to run after the track is added and before the
  // gradient is.
  if (isIndeterminate_) startIndeterminateAnimation();

  // Round caps reach half the line width past each end, so the line is inset by that much: for w =
  // 100, h = 6 it runs from 3 to 97 and covers 0 to 100.
  Path bar;
  bar.moveTo(hasCorners_ ? platform::Point{h * 0.5, h * 0.5} : platform::Point{0, h * 0.5});
  bar.lineTo(hasCorners_ ? platform::Point{w - h * 0.5, h * 0.5} : platform::Point{w, h * 0.5});
  progressLayer_->setLineCap(hasCorners_ ? ShapeLayer::LineCap::Round : ShapeLayer::LineCap::Butt);
  progressLayer_->setPath(cgPath(bar));
  // As a mask the line lends its opacity, not its colour; any opaque colour would do.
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

  // The stroke end was just set to 0, so without this call the bar would stay empty after every
  // layout.
  animateProgress();
}

void AnimatedGradientProgressView::animateProgress() {
  auto animation = platform::BasicAnimation::make("strokeEnd");
  animation->fromValue = mOldValue_;
  animation->toValue = mValue_;
  animation->duration = duration_;
  animation->timingFunction = platform::TimingFunction::named(platform::TimingFunction::Kind::EaseInEaseOut);
  // Together with removedOnCompletion = false this holds the final value on screen. The layer's
  // own stroke end stays 0, and the bar would fall back to it when the animation ended.
  animation->fillMode = platform::FillMode::Forwards;
  animation->removedOnCompletion = false;
  progressLayer_->addAnimation(*animation, "strokeEnd");
}

void AnimatedGradientProgressView::startIndeterminateAnimation() {
  const double w = bounds().width(), h = bounds().height();
  // The stripes are painted from one picture of the band, made once per
  // layout; each frame only moves it. The band's space is the view's at rest
  // (the picture starts at x = 0: the part of the first stripe left of it is
  // never seen).
  const platform::Color fill = platform::resolveColor(systemColor("separatorColor"), effectiveAppearance());
  const platform::ImageRef band = stripesPicture(w, h, fill);
  blockLayer_->setPath(platform::Path());
  blockLayer_->setStrokeColor(std::nullopt);
  blockLayer_->setFillColor(std::nullopt);
  blockLayer_->setContentsScale(controlContentsScale());
  // With the anchor in the corner, the position is the band's own origin, so the animation's x is
  // directly the band's offset.
  blockLayer_->setAnchorPoint({0, 0});
  // Without a picture the layer gets an empty size and shows nothing, but is still added and
  // animated.
  blockLayer_->setBounds(platform::Rect::make(0, 0, band ? band->width() : 0, band ? band->height() : 0));
  blockLayer_->setPosition({0, 0});
  blockLayer_->setContents(band);
  addToViewLayer(*this, blockLayer_);
  auto movement = platform::BasicAnimation::make("position");
  movement->duration = 10;
  // For w = 100 the band ends at x = -90, where the view's right edge shows band x = 190, the
  // reach used by indeterminateStripes. No start value is given, so each run starts from the
  // resting position.
  movement->toValue = platform::Point{10 - w, blockLayer_->bounds().minY()};
  movement->fillMode = platform::FillMode::Both;
  movement->timingFunction = platform::TimingFunction::named(platform::TimingFunction::Kind::Linear);
  movement->repeatCount = std::numeric_limits<double>::infinity();
  blockLayer_->addAnimation(*movement, "movement");
}

void AnimatedGradientProgressView::viewDidChangeEffectiveAppearance() {
  platform::View::viewDidChangeEffectiveAppearance();
  // The stripes' picture holds the separator colour of the old appearance.
  if (isIndeterminate_) layout();
}

}  // namespace Vistel
