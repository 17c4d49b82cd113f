/*
 * Draws a series as one shape layer per bar and can grow the bars from flat to full height once.
 * Drawing takes a snapshot of the data, and slot widths, rectangles and animation paths are
 * computed from that snapshot. The base class handles placement, thinning and animation, while
 * makeBar and barPath supply the look. With an animation pending, draw leaves the bars flat and
 * animate must follow to raise them.
 */
#include "Vistel/Graphs/BarPlotter.h"

#include <cmath>

#include "Vistel/Graphs/GraphMath.h"
#include "Vistel/Look/Constants.h"
#include "Vistel/Look/DrawingHelpers.h"

namespace Vistel {

using platform::Path;
using platform::Rect;

double BarPlotterBase::slotWidth(const platform::LayerRef& layer) const {
  const double width = layer->frame().width();
  if (drawn_.empty() || !std::isfinite(width)) return 0;
  return width / double(drawn_.size());
}

Rect BarPlotterBase::barRect(const platform::LayerRef& layer, std::size_t index, std::optional<double> maxValue,
                             double bottomOffset, double gap) const {
  // Each value owns an equal slot and half the gap lies on either side of its bar. Four values
  // across a width of 100 with a gap of 5 give slots of 25; the second bar starts at 27.5 and is
  // 20 wide.
  const double slot = slotWidth(layer);
  const double baseline = layer->bounds().height() - bottomOffset;
  // A missing value or maximum draws the bar flat, as 0 does.
  const double value = index < drawn_.size() ? drawn_[index].value_or(0) : 0;
  const double max = maxValue.value_or(0);
  // The flat height, kept for missing, zero or negative values. A computed positive height
  // replaces it even when it is below 1.
  double height = 1;
  if (value > 0 && max > 0) {
    // A maximum that is not finite has no sound height: flat.
    const double h = boundedFraction(value, max) * baseline;
    if (h > 0) height = h;
  }
  return Rect::make(double(index) * slot + gap / 2, baseline - height, std::max(0.0, slot - gap), height);
}

std::vector<std::shared_ptr<platform::ShapeLayer>> BarPlotterBase::shapeLayers() const {
  std::vector<std::shared_ptr<platform::ShapeLayer>> out;
  out.reserve(bars_.size());
  // Skipped bars appear as null, so positions still match the values.
  for (const auto& bar : bars_) out.push_back(bar ? bar->shape : nullptr);
  return out;
}

void BarPlotterBase::removeBars() {
  for (const auto& bar : bars_) {
    if (!bar) continue;
    bar->shape->removeAllAnimations();
    bar->shape->removeFromSuperlayer();
    // A bar may be displayed through a layer other than its shape, so both are detached.
    bar->shown->removeFromSuperlayer();
  }
  bars_.clear();
}

void BarPlotterBase::draw(const platform::LayerRef& layer, double, double maxValue, double bottomOffset) {
  removeBars();
  if (!layer) return;
  // The copy keeps bar indexes and slot widths consistent until the next draw, even if the source
  // data changes before animate runs.
  drawn_ = data();
  if (drawn_.empty()) return;
  // With an animation pending every bar is drawn flat.
  const std::optional<double> max =
      !animationDuration || alreadyAnimated_ ? std::optional<double>(maxValue) : std::nullopt;
  const double slot = slotWidth(layer);
  bars_.reserve(drawn_.size());
  for (std::size_t i = 0; i < drawn_.size(); ++i) {
    // One bar per point of width at most: a value whose slot starts in the
    // same point as the previous one's gets none.
    if (i > 0 && std::floor(double(i) * slot) == std::floor(double(i - 1) * slot)) {
      // An empty entry keeps bars_ aligned with drawn_. With 200 values across 100 points a slot
      // is 0.5 wide, so index 1 falls in the same point as index 0 and is skipped, while index 2
      // is drawn.
      bars_.emplace_back();
      continue;
    }
    std::optional<Bar> bar = makeBar(layer, i, max, bottomOffset);
    if (bar) layer->addSublayer(bar->shown);
    bars_.push_back(std::move(bar));
  }
}

void BarPlotterBase::remove() {
  removeBars();
  state().detach();
  drawn_.clear();
}

void BarPlotterBase::animate(const platform::LayerRef& layer, double maxValue, double bottomOffset) {
  // Once the bars have grown, further calls do nothing and draw uses the real maximum directly.
  if (!layer || !animationDuration || !timingFunction || alreadyAnimated_) return;
  const double duration = *animationDuration;
  for (std::size_t i = 0; i < bars_.size(); ++i) {
    if (!bars_[i]) continue;
    Path full = cgPath(barPath(layer, i, maxValue, bottomOffset));
    if (!(duration > 0) || !std::isfinite(duration)) {
      // No time to grow in: the bar is full at once.
      bars_[i]->shape->setPath(std::move(full));
      continue;
    }
    auto grow = platform::BasicAnimation::make("path");
    grow->toValue = std::move(full);
    grow->duration = duration;
    grow->timingFunction = platform::TimingFunction::named(*timingFunction);
    grow->fillMode = platform::FillMode::Forwards;
    // The layer's own path remains the flat one, so the finished animation has to stay attached;
    // removing it would drop the bar back to flat.
    grow->removedOnCompletion = false;
    bars_[i]->shape->addAnimation(*grow, "path");
  }
  alreadyAnimated_ = true;
}

BarPlotter::BarPlotter(platform::Color c) : color(std::move(c)), lineWidth(Constants::twoPixels()) {}

Path BarPlotter::barPath(const platform::LayerRef& layer, std::size_t index, std::optional<double> maxValue,
                         double bottomOffset) const {
  // A fifth of the slot is left as gap, so a slot of 25 holds a bar 20 wide.
  return Path::rect(barRect(layer, index, maxValue, bottomOffset, 0.2 * slotWidth(layer)));
}

std::optional<BarPlotterBase::Bar> BarPlotter::makeBar(const platform::LayerRef& layer, std::size_t index,
                                                       std::optional<double> maxValue, double bottomOffset) const {
  const std::optional<double>& value = drawnData()[index];
  // A recorded zero gets no bar, whereas a missing value still gets a flat one. The index must lie
  // within the drawn data, as it does in draw's loop.
  if (!layer || (value && *value == 0)) return std::nullopt;
  auto bar = platform::ShapeLayer::make();
  bar->setFrame(layer->bounds());
  bar->setContentsScale(mainScaleFactor());
  bar->setPath(cgPath(barPath(layer, index, maxValue, bottomOffset)));
  bar->setLineWidth(lineWidth);
  bar->setStrokeColor(color);
  bar->setFillColor(color.withAlpha(fillAlpha));
  // One layer serves as both the animated shape and the layer on display.
  return Bar{bar, bar};
}

}  // namespace Vistel
