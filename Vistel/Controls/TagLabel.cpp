/*
 * Styles a rounded tag and fits it to its text. The setters here store a value and run update(),
 * which recolours the layer, rewrites the two size constraints, replaces the progress layer and
 * ends in layout(), where the fill gets its frame and path. The constructor does not run update(),
 * so a label given only its initial text has neither tag colours nor size constraints yet.
 */
#include "Vistel/Controls/TagLabel.h"

#include <cmath>

#include "Vistel/Controls/LayerDrawnButton.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/SharedValues.h"

namespace Vistel {

namespace {

constexpr double kRadius = 4;
constexpr double kBackgroundAlpha = 0.22;
constexpr double kProgressAlpha = 0.25;

// Truncated toward zero; 0 for a size that is not finite or too large.
double wholeSize(double value) {
  // The limit itself still passes. Truncation drops the fraction: 43.4 becomes 43.
  if (!std::isfinite(value) || std::fabs(value) > TagLabel::kLargestAutomaticSize) return 0;
  return std::trunc(value);
}

}  // namespace

TagLabel::TagLabel(const platform::Rect& frame, std::string text)
    : platform::TextField(frame, std::move(text)), color_(systemColor("systemGreenColor")) {
  setWantsLayer(true);
  setTranslatesAutoresizingMaskIntoConstraints(false);
  layer()->setMasksToBounds(true);
  layer()->setCornerRadius(kRadius);
}

void TagLabel::setColor(platform::Color color) {
  color_ = std::move(color);
  update();
}

void TagLabel::setOffset(double offset) {
  offset_ = offset;
  update();
}

void TagLabel::setProgress(std::optional<double> progress) {
  progress_ = progress;
  update();
}

void TagLabel::setHeightOffset(double offset) {
  heightOffset_ = offset;
  update();
}

void TagLabel::setStringValue(std::string text) {
  platform::TextField::setStringValue(std::move(text));
  update();
}

void TagLabel::setSizeConstraint(const char* identifier, platform::LayoutAttribute attribute, double value) {
  // Reusing the constraint found by its identifier keeps repeated updates from piling up
  // constraints on one attribute. The superview is marked too, because its layout pass gives the
  // label its new size.
  if (auto existing = constraintWithIdentifier(identifier)) {
    existing->constant = value;
    setNeedsLayout(true);
    if (superview()) superview()->setNeedsLayout(true);
    return;
  }
  platform::View::constrain(this, attribute, value)->identifier = identifier;
}

void TagLabel::update() {
  setTextColor(color_);
  if (layer()) {
    layer()->setCornerRadius(kRadius);
    layer()->setBackgroundColor(color_.withAlphaReplaced(kBackgroundAlpha));
  }
  // With automatic sizing off, constraints made by earlier updates stay in place with their last
  // constants.
  if (autoCalculateSize_) {
    platform::Size measured =
        hasFont() ? platform::textMeasurer().boundingSize(stringValue(), font(), 0) : platform::Size{0, 0};
    // With offset 6 and heightOffset 4, text measured at 30.4 x 14.2 gives 12 + 31.4 = 43.4, so
    // 43, and 15.2 + 4 = 19.2, so 19.
    setSizeConstraint(widthIdentifier, platform::LayoutAttribute::Width, wholeSize(2 * offset_ + (measured.width + 1)));
    setSizeConstraint(heightIdentifier, platform::LayoutAttribute::Height,
                      wholeSize((measured.height + 1) + heightOffset_));
  }
  // The old fill is detached first, so an update without a usable progress shows none.
  // progressLayer_ then still holds the detached layer, which layout() recognises by its missing
  // superlayer.
  if (progressLayer_) progressLayer_->removeFromSuperlayer();
  if (progress_ && !std::isnan(*progress_)) {
    auto fill = allocInit<platform::ShapeLayer>();
    fill->setContentsScale(controlContentsScale());
    fill->setCornerRadius(kRadius);
    fill->setFillColor(color_.withAlphaReplaced(kProgressAlpha));
    fill->setStrokeColor(std::nullopt);
    progressLayer_ = fill;
    addToViewLayer(*this, progressLayer_);
  }
  layout();
}

void TagLabel::layout() {
  platform::TextField::layout();
  // A NaN progress stops here too, since update() attached no layer for it; the clamp below would
  // let NaN through.
  if (!progressLayer_ || !progressLayer_->superlayer() || !progress_) return;
  // The fill covers the fraction of the label's current width.
  double fraction = *progress_ < 0 ? 0.0 : std::min(*progress_, 1.0);
  // The layer spans the label and only its path is shortened: progress 0.25 at width 80 gives a
  // path 20 wide.
  const platform::Rect b = bounds();
  progressLayer_->setFrame(b);
  progressLayer_->setPath(cgPath(platform::Path::rect(platform::Rect::make(0, 0, fraction * b.width(), b.height()))));
}

}  // namespace Vistel
